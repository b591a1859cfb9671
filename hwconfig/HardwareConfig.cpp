/*
 * Supplies the key names and value order used to compose the hardware configuration, and judges a
 * stored file against them. JoinList builds the name lists and ListItems takes them apart again,
 * which lets IsWholeHardwareConfig learn from the file itself which format sections it must hold.
 */
#include "hwconfig/HardwareConfig.h"

#include <cstdio>
#include <initializer_list>

#include "detection/LauncherInterpreter.h"
#include "hwconfig/ConfigFileIo.h"

// Paired by index with CapsInWritingOrder: a key added, removed or moved here needs the same
// change there, or values land under the wrong names.
const char* const kCapsKeys[20] = {
    "NonPow2Textures", "StreamsCount",   "PureDevice",         "WFog",
    "ZFog",            "PixelFog",       "FogRange",           "VertexFog",
    "ZBias",           "SquareOnlyTextures", "CanStretchRect", "AlphaPalette",
    "MaxVertexShaderConst", "FullscreenGamma", "AllowDisableVSync", "ShadowScaling",
    "ColorDiffusion",  "ForceVSFog",     "InvertFogRange",     "ZEnableFix",
};

const char* const kFormatKeys[3] = {"TextureFormats", "RenderTargets", "BufferDepths"};

namespace {

// The names of a name-list value, in order.
std::vector<std::string_view> ListItems(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    // Without a comma, substr takes the whole remainder. Empty items are dropped, so "A, ,B" gives
    // "A" and "B".
    const std::string_view item = TrimBlanks(list.substr(0, comma));
    if (!item.empty()) items.push_back(item);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return items;
}

bool HasKeys(const ConfigDocument& file, std::string_view section,
             std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!file.Find(section, key)) return false;
  return true;
}

}  // namespace

std::array<int, 20> CapsInWritingOrder(const CapsValues& caps) {
  return {caps.nonPow2Textures,    caps.streamsCount,   caps.pureDevice,
          caps.wFog,               caps.zFog,           caps.pixelFog,
          caps.fogRange,           caps.vertexFog,      caps.zBias,
          caps.squareOnlyTextures, caps.canStretchRect, caps.alphaPalette,
          caps.maxVertexShaderConst, caps.fullscreenGamma, caps.allowDisableVSync,
          caps.shadowScaling,      caps.colorDiffusion, caps.forceVSFog,
          caps.invertFogRange,     caps.zEnableFix};
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

std::string IntToText(int value, const char* format) {
  char text[64];
  // Output beyond 63 characters is cut off, still terminated.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

ConfigDocument ReadHardwareConfig(const char* path) {
  std::string text;
  // The result can be ignored because a failed read leaves text empty, which gives a document
  // without lines.
  ReadConfigFile(path, kMaxHardwareConfigBytes, text);
  return ConfigDocument(std::move(text));
}

bool IsWholeHardwareConfig(const ConfigDocument& file) {
  if (!file.EndsWithLineEnd() || !HasKeys(file, "CONFIG", {"Version"}) ||
      !HasKeys(file, "VIDEO", {"Description", "Resolutions", "AdapterFormats"}))
    return false;
  for (const char* key : kCapsKeys)
    if (!file.Find("CAPS", key)) return false;
  // Dereferencing is valid only because the check above has already found AdapterFormats. An empty
  // list asks for no format sections.
  for (std::string_view format : ListItems(*file.Find("VIDEO", "AdapterFormats")))
    for (const char* key : kFormatKeys)
      if (!file.Find(format, key)) return false;
  return true;
}
