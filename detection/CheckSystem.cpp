// CheckSystem: processor, operating system, memory and DirectX against the game's minimum.
#include "detection/LauncherInterpreter.h"
#include "text/text.h"

namespace {

const uint32_t kMinCpuClass = 9;
const uint32_t kMinCpuFrequency = 790;
// Slightly under 256, so a 256 MiB machine still passes when up to 3 MiB of it go unreported.
const uint32_t kMinMemoryMiB = 253;
const double kMinDirectXVersion = 9.0;

// The cast keeps the bits of a value above 2^31 - 1 that arrives as a negative int; 3 GiB of
// memory would otherwise compare as less than nothing.
uint32_t GetUnsigned(Detection::DetectionResults& results, const char* key) {
  return static_cast<uint32_t>(results.GetInt(key, 0));
}

// Systems of families 0, 1 and 4 are too old; family 2 runs the game only as type 5.
bool IsUnsupportedSystem(uint32_t id, uint32_t type) {
  // Lists what is refused, so an id not named here, such as 3 or 5, passes.
  return id == 0 || id == 1 || id == 4 || (id == 2 && type != 5);
}

}  // namespace

// Each failed minimum adds its own line and the next one is still tested.
void LauncherInterpreter::CheckSystem(Detection::DetectionResults& results) {
  if (GetUnsigned(results, "system/cpu/id") < kMinCpuClass) {
    AppendProblem(LookupText("STR_UNSUPPORTED_CPU_TYPE",
                             results.GetString("system/cpu/modelname", 0).c_str()));
  }
  if (GetUnsigned(results, "system/cpu/frequency") < kMinCpuFrequency) {
    AppendProblem(
        LookupText("STR_UNSUPPORTED_CPU_SPEED", GetUnsigned(results, "system/cpu/frequency")));
  }
  const uint32_t osId = GetUnsigned(results, "system/os/id");
  const uint32_t osType = GetUnsigned(results, "system/os/type");
  if (IsUnsupportedSystem(osId, osType)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_OS", results.GetString("system/os", 0).c_str()));
  }
  // Shifting by 20 turns bytes into whole MiB, rounding down: 268435456 gives 256.
  if ((GetUnsigned(results, "system/mem/physical") >> 20) < kMinMemoryMiB) {
    AppendProblem(
        LookupText("STR_UNSUPPORTED_MEMORY", GetUnsigned(results, "system/mem/physical") >> 20));
  }
  if (!results.GetBool("directx/installed", 0)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_DX_NOT_INSTALLED"));
  }
  const double minor = GetUnsigned(results, "directx/version/minor");
  const double major = GetUnsigned(results, "directx/version/major");
  // The minor number counts as tenths: 8 and 1 give 8.1, which fails. 9 and 0 give exactly 9.0, so
  // rounding cannot upset the comparison at the limit.
  const double version = major + minor * 0.1;
  if (version < kMinDirectXVersion) {
    AppendProblem(LookupText("STR_UNSUPPORTED_DX_VERSION", version));
  }
}
