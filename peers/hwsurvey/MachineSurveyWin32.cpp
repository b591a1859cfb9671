// The live survey of a Windows machine: the processor through CPUID, the system through
// GetVersionEx and the registry, the memory through GlobalMemoryStatusEx, and the display
// adapters through Direct3D 9. Keys and value formats are those of the Linux survey
// (README.md, "The live survey").
#include "peers/common/Trim.h"
#include "peers/hwsurvey/MachineSurvey.h"

#include "win32.h"

#include <cpuid.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

namespace {

// System family numbers (README.md, "Systems").
const int kSystemUnknown = 0;
const int kSystemWin32s = 1;
const int kSystemWindowsNt = 2;
const int kSystemWindows98 = 3;
const int kSystemWindows95 = 4;

// Registry strings longer than this are not names or versions: they are taken as absent.
const DWORD kMaxRegistryString = 4096;
// The registry and the version information pad their texts with spaces alone.
constexpr std::string_view kPadding = " ";

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A registry key opened for reading; closed with the object.
class RegistryKey {
 public:
  RegistryKey(HKEY root, const char* path) {
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // The string value; empty when it is absent, not a string or implausibly long.
  std::string String(const char* name) const {
    DWORD type = 0, size = 0;
    if (!key_ || RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size > kMaxRegistryString) {
      return "";
    }
    std::string text(size + 1, '\0');  // the stored string need not end in a zero
    if (RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&text[0]),
                         &size) != ERROR_SUCCESS) {
      return "";
    }
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  // The DWORD value; 0 when it is absent or of another type.
  DWORD Dword(const char* name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    if (!key_ || RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                   &size) != ERROR_SUCCESS || type != REG_DWORD) {
      return 0;
    }
    return value;
  }

 private:
  HKEY key_ = nullptr;
};

// The registers of one CPUID leaf; all 0 when the processor lacks the leaf or CPUID itself.
struct CpuidLeaf {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidLeaf Cpuid(unsigned leaf, unsigned subleaf = 0) {
  CpuidLeaf r;
  const unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// Whether the system saves the AVX registers on a task switch (XCR0 bits 1 and 2); without
// that, Linux reports neither avx nor avx2, and neither does this survey.
bool SystemSavesAvxState(const CpuidLeaf& features) {
  if (!(features.ecx & (1u << 27))) return false;  // OSXSAVE: XGETBV is available
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 0x6) == 0x6;
}

// The CPUID bits of the instruction-set flags that decide the processor class, by their
// Linux names, so that ProcessorClass judges both systems alike.
enum Register { kEbx, kEcx, kEdx };
struct FlagBit {
  const char* flag;
  unsigned leaf;
  Register reg;
  unsigned bit;
  bool needsAvxState;
};
const FlagBit kFlagBits[] = {
    {"fpu", 1, kEdx, 0, false},          {"tsc", 1, kEdx, 4, false},
    {"cmov", 1, kEdx, 15, false},        {"mmx", 1, kEdx, 23, false},
    {"fxsr", 1, kEdx, 24, false},        {"sse", 1, kEdx, 25, false},
    {"sse2", 1, kEdx, 26, false},        {"pni", 1, kEcx, 0, false},
    {"ssse3", 1, kEcx, 9, false},        {"sse4_1", 1, kEcx, 19, false},
    {"avx", 1, kEcx, 28, true},          {"avx2", 7, kEbx, 5, true},
    {"mmxext", 0x80000001, kEdx, 22, false}, {"3dnow", 0x80000001, kEdx, 31, false},
};

std::string InstructionSetFlags() {
  const bool avxState = SystemSavesAvxState(Cpuid(1));
  std::string flags;
  for (const FlagBit& f : kFlagBits) {
    const CpuidLeaf leaf = Cpuid(f.leaf);
    const unsigned value = f.reg == kEbx ? leaf.ebx : f.reg == kEcx ? leaf.ecx : leaf.edx;
    if ((value >> f.bit & 1) && (avxState || !f.needsAvxState)) flags += std::string(f.flag) + " ";
  }
  return flags;
}

// "GenuineIntel", "AuthenticAMD": the registers of leaf 0 in the order EBX, EDX, ECX.
std::string ProcessorVendor() {
  const CpuidLeaf leaf = Cpuid(0);
  char text[13] = {};
  std::memcpy(text, &leaf.ebx, 4);
  std::memcpy(text + 4, &leaf.edx, 4);
  std::memcpy(text + 8, &leaf.ecx, 4);
  return text;
}

// The brand string of leaves 0x80000002 to 0x80000004, which Linux shows as "model name".
std::string ProcessorBrand() {
  char text[49] = {};
  for (unsigned i = 0; i < 3; ++i) {
    const CpuidLeaf leaf = Cpuid(0x80000002 + i);
    const unsigned registers[] = {leaf.eax, leaf.ebx, leaf.ecx, leaf.edx};
    std::memcpy(text + 16 * i, registers, sizeof registers);
  }
  return Trim(text, kPadding);
}

void SurveyProcessor(ResultSet& results) {
  const bool hasCpuid = __get_cpuid_max(0, nullptr) != 0;
  const RegistryKey processor(HKEY_LOCAL_MACHINE,
                              "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  // A processor without CPUID is an 80386 or an early 80486: class 1, as Linux judges one.
  results.Add("system/cpu/id", std::to_string(ProcessorClass(InstructionSetFlags())));
  std::string model = hasCpuid ? ProcessorBrand() : "";
  if (model.empty()) model = Trim(processor.String("ProcessorNameString"), kPadding);
  results.Add("system/cpu/modelname", model.empty() ? "Unknown processor" : model);
  results.Add("system/cpu/vendor",
              hasCpuid ? ProcessorVendor() : processor.String("VendorIdentifier"));
  // MHz: the processor's rated clock, as the system records it at start.
  results.Add("system/cpu/frequency", std::to_string(processor.Dword("~MHz")));
}

// The family and type numbers of README.md, "Systems".
std::pair<int, int> SystemFamilyAndType(const OSVERSIONINFOA& version) {
  const char edition = version.szCSDVersion[1];  // " A " (98 SE), " B " or " C " (95 OSR2)
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return {kSystemWin32s, 0};
    case VER_PLATFORM_WIN32_NT:
      return {kSystemWindowsNt, static_cast<int>(version.dwMajorVersion)};
    case VER_PLATFORM_WIN32_WINDOWS:
      if (version.dwMinorVersion == 0) return {kSystemWindows95, edition == 'B' || edition == 'C'};
      if (version.dwMinorVersion >= 90) return {kSystemWindows98, 2};  // Me
      return {kSystemWindows98, edition == 'A'};
    default:
      return {kSystemUnknown, 0};
  }
}

void SurveySystem(ResultSet& results) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) {
    results.Add("system/os/id", std::to_string(kSystemUnknown));
    results.Add("system/os/type", "0");
    results.Add("system/os", "Unknown system");
  } else {
    const std::pair<int, int> family = SystemFamilyAndType(version);
    results.Add("system/os/id", std::to_string(family.first));
    results.Add("system/os/type", std::to_string(family.second));
    const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const RegistryKey current(HKEY_LOCAL_MACHINE,
                              nt ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                                 : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    std::string label = current.String("ProductName");
    if (label.empty()) label = "Windows";
    const std::string servicePack = Trim(
        std::string_view(version.szCSDVersion,
                         strnlen(version.szCSDVersion, sizeof version.szCSDVersion)),
        kPadding);
    if (!servicePack.empty()) label += " " + servicePack;
    // Windows 95, 98 and Me keep the version in the high word of the build number.
    const unsigned long build = nt ? version.dwBuildNumber : version.dwBuildNumber & 0xFFFF;
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " (version %lu.%lu, build %lu)",
                  static_cast<unsigned long>(version.dwMajorVersion),
                  static_cast<unsigned long>(version.dwMinorVersion), build);
    results.Add("system/os", label + numbers);
  }

  // GlobalMemoryStatusEx: GlobalMemoryStatus reports at most 2 GiB to a program that is not
  // large-address aware, whatever the machine holds.
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  const uint64_t bytes = GlobalMemoryStatusEx(&memory) ? memory.ullTotalPhys : 0;
  results.Add("system/mem/physical", std::to_string(std::min<uint64_t>(bytes, 0xFFFFFFFFull)));
}

// Direct3D 9, loaded rather than linked, so that the library loads on a system without it.
class Direct3D9 {
 public:
  Direct3D9() : module_(LoadLibraryA("d3d9.dll")) {
    if (!module_) return;
    using CreateProc = IDirect3D9*(WINAPI*)(UINT);
    const FARPROC proc = GetProcAddress(module_, "Direct3DCreate9");
    if (proc) {
      d3d_ = reinterpret_cast<CreateProc>(reinterpret_cast<void (*)()>(proc))(D3D_SDK_VERSION);
    }
  }
  ~Direct3D9() {
    if (d3d_) d3d_->Release();
    if (module_) FreeLibrary(module_);
  }
  Direct3D9(const Direct3D9&) = delete;
  Direct3D9& operator=(const Direct3D9&) = delete;

  // Null when Direct3D 9 is not installed or cannot start.
  IDirect3D9* get() const { return d3d_; }

 private:
  HMODULE module_;
  IDirect3D9* d3d_ = nullptr;
};

// The capabilities that the launcher judges, by key.
struct CapsField {
  const char* item;
  DWORD D3DCAPS9::*field;
  bool mask;  // a set of flags or a version, written in hex; else a count, in decimal
};
const CapsField kCapsFields[] = {
    {"devcaps", &D3DCAPS9::DevCaps, true},
    {"devcaps2", &D3DCAPS9::DevCaps2, true},
    {"texturecaps", &D3DCAPS9::TextureCaps, true},
    {"rastercaps", &D3DCAPS9::RasterCaps, true},
    {"caps2", &D3DCAPS9::Caps2, true},
    {"maxsimultaneoustextures", &D3DCAPS9::MaxSimultaneousTextures, false},
    {"maxstreams", &D3DCAPS9::MaxStreams, false},
    {"maxvertexshaderconst", &D3DCAPS9::MaxVertexShaderConst, false},
    {"pixelshaderversion", &D3DCAPS9::PixelShaderVersion, true},
    {"vertexshaderversion", &D3DCAPS9::VertexShaderVersion, true},
    {"presentationintervals", &D3DCAPS9::PresentationIntervals, true},
};

// The adapter and back-buffer formats in which the game can run, and the formats it asks of
// each: render-target textures, depth-stencil surfaces and textures.
const D3DFORMAT kDisplayPairs[][2] = {{D3DFMT_R5G6B5, D3DFMT_R5G6B5},
                                      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}};
struct FormatQuery {
  DWORD usage;
  D3DRESOURCETYPE type;
  D3DFORMAT format;
};
const FormatQuery kFormatQueries[] = {
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32},
    {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8},
    {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8},
    {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5},
    {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5},
    {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5},
    {0, D3DRTYPE_TEXTURE, D3DFMT_P8},
    {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1},
    {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3},
    {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5},
};

// The display formats of Direct3D 9, with their bits per pixel.
const struct {
  D3DFORMAT format;
  unsigned bitsPerPixel;
} kDisplayFormats[] = {
    {D3DFMT_R5G6B5, 16}, {D3DFMT_X1R5G5B5, 16}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_A2R10G10B10, 32}};

std::string AdapterPrefix(UINT adapter) {
  return "directx/d3dadapter/" + std::to_string(adapter) + "/";
}

std::string Answer(HRESULT result) { return result == D3D_OK ? "true" : "false"; }

void SurveyIdentity(IDirect3D9& d3d, UINT adapter, ResultSet& results) {
  const std::string prefix = AdapterPrefix(adapter);
  D3DADAPTER_IDENTIFIER9 id{};
  if (FAILED(d3d.GetAdapterIdentifier(adapter, 0, &id))) id = D3DADAPTER_IDENTIFIER9{};
  results.Add(prefix + "vendorid", Hex(id.VendorId));
  results.Add(prefix + "deviceid", Hex(id.DeviceId));
  results.Add(prefix + "revision", Hex(id.Revision));
  results.Add(prefix + "subsysid", Hex(id.SubSysId));
  results.Add(prefix + "description",
              std::string(id.Description, strnlen(id.Description, sizeof id.Description)));
}

// The capabilities of the adapter's hardware device; none when it has no such device.
void SurveyCaps(IDirect3D9& d3d, UINT adapter, ResultSet& results) {
  D3DCAPS9 caps{};
  if (FAILED(d3d.GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps))) return;
  const std::string prefix = AdapterPrefix(adapter) + "caps/";
  results.Add(prefix + "devicetype", std::to_string(caps.DeviceType));
  for (const CapsField& f : kCapsFields) {
    const DWORD value = caps.*f.field;
    results.Add(prefix + f.item, f.mask ? Hex(value) : std::to_string(value));
  }
}

// The answers of CheckDeviceType and CheckDeviceFormat for a full-screen hardware device.
void SurveyFormats(IDirect3D9& d3d, UINT adapter, ResultSet& results) {
  const std::string prefix = AdapterPrefix(adapter);
  const std::string hal = std::to_string(D3DDEVTYPE_HAL) + "/";
  for (const auto& pair : kDisplayPairs) {
    const std::string display = std::to_string(pair[0]) + "/";
    results.Add(prefix + "checkdevicetype/" + hal + display + std::to_string(pair[1]),
                Answer(d3d.CheckDeviceType(adapter, D3DDEVTYPE_HAL, pair[0], pair[1], FALSE)));
    for (const FormatQuery& q : kFormatQueries) {
      results.Add(prefix + "checkdeviceformat/" + hal + display + std::to_string(q.usage) + "/" +
                      std::to_string(q.type) + "/" + std::to_string(q.format),
                  Answer(d3d.CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, pair[0], q.usage, q.type,
                                               q.format)));
    }
  }
}

// Every distinct width, height and depth, in the order Direct3D lists them; a mode that comes
// at several refresh rates is listed once.
void SurveyModes(IDirect3D9& d3d, UINT adapter, ResultSet& results) {
  const std::string prefix = AdapterPrefix(adapter) + "modes/";
  std::set<std::tuple<UINT, UINT, unsigned>> listed;
  for (const auto& display : kDisplayFormats) {
    const UINT count = d3d.GetAdapterModeCount(adapter, display.format);
    for (UINT i = 0; i < count; ++i) {
      D3DDISPLAYMODE mode{};
      if (FAILED(d3d.EnumAdapterModes(adapter, display.format, i, &mode))) continue;
      if (!listed.insert(std::make_tuple(mode.Width, mode.Height, display.bitsPerPixel)).second) {
        continue;
      }
      results.Add(prefix + "width", std::to_string(mode.Width));
      results.Add(prefix + "height", std::to_string(mode.Height));
      results.Add(prefix + "bpp", std::to_string(display.bitsPerPixel));
    }
  }
}

// The DirectX release that the system records, "4.09.00.0904" for 9.0c: major 9, minor 0.
std::pair<unsigned, unsigned> RecordedDirectXVersion() {
  const std::string text =
      RegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectX").String("Version");
  unsigned family = 0, major = 0, minor = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u", &family, &major, &minor) != 3) return {0, 0};
  return {major, minor};
}

void SurveyDisplay(ResultSet& results) {
  const Direct3D9 direct3d;
  IDirect3D9* d3d = direct3d.get();
  std::pair<unsigned, unsigned> version = RecordedDirectXVersion();
  if (d3d && version.first < 9) version = {9, 0};  // Direct3D 9 runs, whatever the record says
  results.Add("directx/installed", d3d || version.first > 0 ? "true" : "false");
  results.Add("directx/version/major", std::to_string(version.first));
  results.Add("directx/version/minor", std::to_string(version.second));

  const UINT count = d3d ? d3d->GetAdapterCount() : 0;
  if (count == 0) {
    // No Direct3D 9 adapter: one adapter of zero identity, as a software display is.
    results.Add("directx/numd3dadapters", "1");
    const std::string prefix = AdapterPrefix(0);
    for (const char* item : {"vendorid", "deviceid", "revision", "subsysid"}) {
      results.Add(prefix + item, Hex(0));
    }
    results.Add(prefix + "description", "Software display (no Direct3D 9 adapter found)");
    return;
  }
  results.Add("directx/numd3dadapters", std::to_string(count));
  for (UINT adapter = 0; adapter < count; ++adapter) {
    SurveyIdentity(*d3d, adapter, results);
    SurveyCaps(*d3d, adapter, results);
    SurveyFormats(*d3d, adapter, results);
    SurveyModes(*d3d, adapter, results);
  }
}

}  // namespace

void SurveyMachine(ResultSet& results) {
  SurveyProcessor(results);
  SurveySystem(results);
  SurveyDisplay(results);
}
