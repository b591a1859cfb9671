// CheckDisplayModes: the distinct display modes of at least 640 x 480 at 16 bits per pixel,
// in the order in which detection lists them.
#include <algorithm>

#include "detection/FixedText.h"
#include "detection/LauncherInterpreter.h"
#include "text/text.h"

namespace {

const uint32_t kMinWidth = 640;
const uint32_t kMinHeight = 480;
const uint32_t kMinBitsPerPixel = 16;
const size_t kModesReservedAtOnce = 4096;

}  // namespace

void LauncherInterpreter::CheckDisplayModes(Detection::DetectionResults& results) {
  const unsigned count = results.GetCount(HalKey("modes"));
  // Room for the modes of a usual card at once; a count beyond it (the library's to tell)
  // grows the collections as modes come.
  const size_t room = std::min<size_t>(count, kModesReservedAtOnce);
  resolutions_.reserve(resolutions_.size() + room);
  seenModes_.reserve(seenModes_.size() + room);
  // The same three keys for every mode: built once, not once per mode.
  const std::string widthKey = HalKey("modes/width");
  const std::string heightKey = HalKey("modes/height");
  const std::string bppKey = HalKey("modes/bpp");
  for (unsigned i = 0; i < count; ++i) {
    const uint32_t width = static_cast<uint32_t>(results.GetInt(widthKey.c_str(), i));
    const uint32_t height = static_cast<uint32_t>(results.GetInt(heightKey.c_str(), i));
    const uint32_t bpp = static_cast<uint32_t>(results.GetInt(bppKey.c_str(), i));
    if (width >= kMinWidth && height >= kMinHeight && bpp >= kMinBitsPerPixel) {
      AppendDisplayMode(width, height, bpp);
    }
  }
  if (resolutions_.empty()) AppendProblem(LookupText("STR_UNSUPPORTED_RESOLUTIONS"));
}

void LauncherInterpreter::AppendDisplayMode(uint32_t width, uint32_t height,
                                            uint32_t bitsPerPixel) {
  if (!seenModes_.insert({width, height, bitsPerPixel}).second) return;
  char text[48];  // "%d,%d,%d"
  FixedText(text, sizeof text) << static_cast<int>(width) << "," << static_cast<int>(height) << ","
                               << static_cast<int>(bitsPerPixel);
  resolutions_.emplace_back(text);
}
