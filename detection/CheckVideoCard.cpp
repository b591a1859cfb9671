// CheckVideoCard: only cards of ATI, Matrox and NVIDIA run the game, and not every model.
#include <algorithm>
#include <iterator>

#include "detection/LauncherInterpreter.h"
#include "detection/PciVendors.h"
#include "text/text.h"

namespace {

struct DeviceRange {
  uint32_t first;
  uint32_t last;  // inclusive
};

// ATI models too old for the game, by device id.
const DeviceRange kRejectedAtiDevices[] = {
    {0x4136, 0x4136}, {0x4158, 0x4158}, {0x4336, 0x4336}, {0x4354, 0x475A},
    {0x4C42, 0x4D4C}, {0x5041, 0x5147}, {0x5157, 0x515A}, {0x5245, 0x5656},
};

// NVIDIA models too old for the game, by the low 16 bits of the device id.
const uint16_t kRejectedNvidiaDevices[] = {
    0x0008, 0x0009, 0x0010, 0x0018, 0x0019, 0x0020, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C,
    0x002D, 0x002E, 0x002F, 0x00A0, 0x0100, 0x0101, 0x0102, 0x0103, 0x0110, 0x0111, 0x0112,
    0x0113, 0x0150, 0x0151, 0x0152, 0x0153, 0x0170, 0x0172, 0x0173, 0x0174, 0x0175, 0x0176,
    0x0177, 0x0178, 0x0179, 0x017A, 0x017B, 0x017C, 0x0182, 0x0183, 0x0185, 0x01A0,
};
const size_t kRejectedNvidiaDeviceCount = std::size(kRejectedNvidiaDevices);
static_assert(kRejectedNvidiaDeviceCount == 43, "the NVIDIA rejection table holds 43 ids");

const uint32_t kSupportedMatroxDevice = 0x0527;

bool IsRejectedAti(uint32_t device) {
  return std::any_of(std::begin(kRejectedAtiDevices), std::end(kRejectedAtiDevices),
                     [device](const DeviceRange& r) { return device >= r.first && device <= r.last; });
}

bool IsRejectedNvidia(uint32_t device) {
  const uint16_t low = static_cast<uint16_t>(device & 0xFFFF);
  return std::find(kRejectedNvidiaDevices, kRejectedNvidiaDevices + kRejectedNvidiaDeviceCount,
                   low) != kRejectedNvidiaDevices + kRejectedNvidiaDeviceCount;
}

}  // namespace

void LauncherInterpreter::CheckVideoCard(Detection::DetectionResults& results) {
  const char* descriptionKey = nullptr;
  switch (vendorId_) {
    case kVendorAti:
      if (IsRejectedAti(deviceId_)) descriptionKey = HalKey("description");
      break;
    case kVendorMatrox:
      if (deviceId_ != kSupportedMatroxDevice) descriptionKey = HalKey("description");
      break;
    case kVendorNvidia:
      // NVIDIA cards are named by the first adapter's description.
      if (IsRejectedNvidia(deviceId_)) descriptionKey = AdapterKey(0, "description");
      break;
    default:
      descriptionKey = HalKey("description");
      break;
  }
  if (descriptionKey) {
    AppendProblem(
        LookupText("STR_UNSUPPORTED_VIDEOCARD", results.GetString(descriptionKey, 0).c_str()));
  }
}
