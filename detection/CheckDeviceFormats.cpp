// CheckDeviceFormats: in which display formats the HAL adapter can run the game, and which
// texture, render-target and depth formats each accepts, from the recorded Direct3D answers.
#include <iterator>

#include "detection/D3D9Constants.h"
#include "detection/FormatName.h"
#include "detection/LauncherInterpreter.h"
#include "text/text.h"

namespace {

const uint32_t kRenderTargetFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
const uint32_t kDepthFormats[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
const uint32_t kTextureFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                    D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_P8,
                                    D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};

const char kDeviceTypeItem[] = "checkdevicetype/%d/%d/%d";
// The fields are device type, adapter format, usage, resource type and the format asked about; the
// arguments of GetBool must keep that order.
const char kDeviceFormatItem[] = "checkdeviceformat/%d/%d/%d/%d/%d";

}  // namespace

void LauncherInterpreter::CheckDeviceFormats(Detection::DetectionResults& results) {
  // The 16-bit format is tried first, so its entry precedes the 32-bit one in adapterFormats_. The
  // 32-bit display format has no alpha channel, but is paired with a back buffer that has one.
  CheckAdapterFormat(D3DFMT_R5G6B5, D3DFMT_R5G6B5, results);
  CheckAdapterFormat(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, results);
  // A format whose lists came out empty still counts as an entry, so this reports only that
  // neither display format passed the device type query.
  if (adapterFormats_.empty()) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DFMT_R5G6B5"));
  }
}

void LauncherInterpreter::CheckAdapterFormat(uint32_t adapterFormat, uint32_t backBufferFormat,
                                             Detection::DetectionResults& results) {
  const int hal = static_cast<int>(D3DDEVTYPE_HAL);
  const int adapter = static_cast<int>(adapterFormat);
  // This answer decides whether the format gets an entry at all. A refusal adds no problem here,
  // since the other display format may still pass.
  if (!results.GetBool(HalKey(kDeviceTypeItem), 0, hal, adapter,
                       static_cast<int>(backBufferFormat))) {
    return;
  }
  // Owned here until it is complete: a missing key drops the half-filled record.
  auto record = std::make_unique<AdapterFormat>();
  record->name = FormatName(adapterFormat);

  // Collects the names of the formats that the recorded answers accept, in testing order.
  auto accepted = [&](const uint32_t* first, const uint32_t* last, int usage, int resourceType,
                      std::vector<std::string>& names) {
    for (const uint32_t* format = first; format != last; ++format) {
      if (results.GetBool(HalKey(kDeviceFormatItem), 0, hal, adapter, usage, resourceType,
                          static_cast<int>(*format))) {
        names.push_back(FormatName(*format));
      }
    }
  };

  // Usage and resource type shape the question: here textures that can be drawn into, then
  // depth-stencil surfaces, and last, with usage 0, ordinary textures.
  accepted(std::begin(kRenderTargetFormats), std::end(kRenderTargetFormats),
           D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, record->renderTargets);
  // An empty list adds a problem but does not end the work: the record is still completed and
  // appended, so code that reads adapterFormats_ must expect empty lists.
  if (record->renderTargets.empty()) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DFMT_R5G6B5"));
  }
  accepted(std::begin(kDepthFormats), std::end(kDepthFormats), D3DUSAGE_DEPTHSTENCIL,
           D3DRTYPE_SURFACE, record->bufferDepths);
  if (record->bufferDepths.empty()) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DFMT_D16"));
  }
  accepted(std::begin(kTextureFormats), std::end(kTextureFormats), 0, D3DRTYPE_TEXTURE,
           record->textureFormats);
  if (record->textureFormats.empty()) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DFMT_R5G6B5"));
  }
  // Ownership passes to adapterFormats_ and record is null afterwards, so this must stay its last
  // use.
  adapterFormats_.push_back(std::move(record));
}
