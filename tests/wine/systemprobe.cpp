// systemprobe.exe: the Windows side of a Linux test that runs Windows programs under Wine. The
// programs' named objects live in the wineserver, and their system texts and screen are
// Wine's, so the test asks this program, which runs in the same prefix, one request a line on
// the standard input, and reads one answer a line on the standard output:
//
//   mutex <name>          creates the mutex and holds it: "created" or "existed"
//   event <name> <0|1>    creates the manual-reset event, set or clear, and holds it:
//                         "created" or "existed"
//   exists <name>         "yes" when some process holds a handle to the name, else "no"
//   state <name>          the event's state: "set", "clear", or "none" when it does not exist
//   message <code>        the system's English text of the error code, with its line end
//                         written as "\r\n"
//   screen                the screen's width and height in pixels: "1280 1024"
//   adapter               the first Direct3D 9 adapter: "<description>"
//   modes <format>        its display modes of that D3DFORMAT (decimal): "w,h w,h ..."
//   maxstreams            its HAL device's MaxStreams
//
// An unknown request is answered with "error". Every handle is held until the standard input
// ends; then the program ends with 0.
#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The handles that requests made; closed when the program ends.
class HeldHandles {
 public:
  ~HeldHandles() {
    for (HANDLE handle : handles_) CloseHandle(handle);
  }
  // "created" or "existed" for a handle just made by a Create function; "error" for none.
  std::string Keep(HANDLE handle) {
    if (handle == nullptr) return "error";
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    handles_.push_back(handle);
    return existed ? "existed" : "created";
  }

 private:
  std::vector<HANDLE> handles_;
};

std::string Exists(const std::string& name) {
  HANDLE probe = CreateMutexA(nullptr, FALSE, name.c_str());
  if (probe == nullptr) return GetLastError() == ERROR_INVALID_HANDLE ? "yes" : "error";
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(probe);
  return existed ? "yes" : "no";
}

std::string State(const std::string& name) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
  if (event == nullptr) return "none";
  const bool set = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(event);
  return set ? "set" : "clear";
}

std::string Message(DWORD code) {
  char text[1024] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                 MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text - 1, nullptr);
  std::string answer;
  for (const char* c = text; *c; ++c) {
    if (*c == '\r') answer += "\\r";
    else if (*c == '\n') answer += "\\n";
    else answer += *c;
  }
  return answer;
}

struct Direct3DRelease {
  void operator()(IDirect3D9* d3d) const { d3d->Release(); }
};
using Direct3D = std::unique_ptr<IDirect3D9, Direct3DRelease>;

Direct3D OpenDirect3D() { return Direct3D(Direct3DCreate9(D3D_SDK_VERSION)); }

std::string Adapter() {
  Direct3D d3d = OpenDirect3D();
  D3DADAPTER_IDENTIFIER9 identifier = {};
  if (!d3d || FAILED(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier)))
    return "error";
  return identifier.Description;
}

std::string Modes(unsigned format) {
  Direct3D d3d = OpenDirect3D();
  if (!d3d) return "error";
  const D3DFORMAT asked = static_cast<D3DFORMAT>(format);
  std::string modes;
  const UINT count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, asked);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode = {};
    if (FAILED(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, asked, i, &mode))) return "error";
    modes += (modes.empty() ? "" : " ") + std::to_string(mode.Width) + "," +
             std::to_string(mode.Height);
  }
  return modes;
}

std::string MaxStreams() {
  Direct3D d3d = OpenDirect3D();
  D3DCAPS9 caps = {};
  if (!d3d || FAILED(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)))
    return "error";
  return std::to_string(caps.MaxStreams);
}

std::string Answer(const std::string& line, HeldHandles& held) {
  std::istringstream request(line);
  std::string verb, name;
  request >> verb >> name;
  if (verb == "mutex" && !name.empty())
    return held.Keep(CreateMutexA(nullptr, FALSE, name.c_str()));
  int set = 0;
  if (verb == "event" && request >> set)
    return held.Keep(CreateEventA(nullptr, TRUE, set != 0, name.c_str()));
  if (verb == "exists" && !name.empty()) return Exists(name);
  if (verb == "state" && !name.empty()) return State(name);
  if (verb == "message") return Message(std::strtoul(name.c_str(), nullptr, 0));
  if (verb == "screen")
    return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " +
           std::to_string(GetSystemMetrics(SM_CYSCREEN));
  if (verb == "adapter") return Adapter();
  if (verb == "modes") return Modes(std::strtoul(name.c_str(), nullptr, 0));
  if (verb == "maxstreams") return MaxStreams();
  return "error";
}

}  // namespace

int main() {
  HeldHandles held;
  std::string line;
  for (int c; (c = std::getchar()) != EOF;) {
    if (c != '\n') {
      if (c != '\r') line += static_cast<char>(c);
      continue;
    }
    std::printf("%s\n", Answer(line, held).c_str());
    std::fflush(stdout);
    line.clear();
  }
  return 0;
}
