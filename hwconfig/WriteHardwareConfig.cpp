// WriteHardwareConfig: "Hardware.ini" for the game. The file is rebuilt only when the video card
// has changed (or the file is missing or of another version); otherwise only the player's
// don't-display choice is updated.
#include <cstring>

#include "detection/LauncherInterpreter.h"
#include "hwconfig/HardwareConfig.h"

namespace {

const int kConfigVersion = 1;
const DWORD kStoredDescriptionSize = 255;

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void WriteNumber(const char* section, const char* key, int value, const char* fileName) {
  WritePrivateProfileStringA(section, key, IntToText(value, "%d").c_str(), fileName);
}

void WriteCaps(const CapsValues& caps, const char* fileName) {
  const struct {
    const char* key;
    int value;
  } values[] = {
      {"NonPow2Textures", caps.nonPow2Textures},
      {"StreamsCount", caps.streamsCount},
      {"PureDevice", caps.pureDevice},
      {"WFog", caps.wFog},
      {"ZFog", caps.zFog},
      {"PixelFog", caps.pixelFog},
      {"FogRange", caps.fogRange},
      {"VertexFog", caps.vertexFog},
      {"ZBias", caps.zBias},
      {"SquareOnlyTextures", caps.squareOnlyTextures},
      {"CanStretchRect", caps.canStretchRect},
      {"AlphaPalette", caps.alphaPalette},
      {"MaxVertexShaderConst", caps.maxVertexShaderConst},
      {"FullscreenGamma", caps.fullscreenGamma},
      {"AllowDisableVSync", caps.allowDisableVSync},
      {"ShadowScaling", caps.shadowScaling},
      {"ColorDiffusion", caps.colorDiffusion},
      {"ForceVSFog", caps.forceVSFog},
      {"InvertFogRange", caps.invertFogRange},
      {"ZEnableFix", caps.zEnableFix},
  };
  for (const auto& entry : values) WriteNumber("CAPS", entry.key, entry.value, fileName);
}

}  // namespace

void LauncherInterpreter::WriteHardwareConfig() {
  if (m_configWritten) return;
  m_configWritten = true;
  const char* path = m_hardwareConfigPath;

  WriteNumber("CONFIG", "DontDisplayErrors", m_dontDisplayErrors ? 1 : 0, path);
  char storedDescription[kStoredDescriptionSize] = {};
  GetPrivateProfileStringA("VIDEO", "Description", "", storedDescription,
                           kStoredDescriptionSize, path);
  const UINT storedVersion = GetPrivateProfileIntA("CONFIG", "Version", 0, path);
  if (EqualsIgnoringCase(m_adapterDescription, storedDescription) &&
      storedVersion == kConfigVersion) {
    return;  // the file describes this card already
  }

  // Rebuilt from scratch, which also drops the don't-display choice just written.
  DeleteFileA(path);
  WriteNumber("CONFIG", "Version", kConfigVersion, path);
  WritePrivateProfileStringA("VIDEO", "Description", m_adapterDescription.c_str(), path);
  JoinList("VIDEO", "Resolutions", m_resolutions, path);
  std::string adapterFormatNames;
  for (const auto& format : m_adapterFormats) {
    if (!adapterFormatNames.empty()) adapterFormatNames += ", ";
    adapterFormatNames += format->name;
    JoinList(format->name.c_str(), "TextureFormats", format->textureFormats, path);
    JoinList(format->name.c_str(), "RenderTargets", format->renderTargets, path);
    JoinList(format->name.c_str(), "BufferDepths", format->bufferDepths, path);
  }
  WritePrivateProfileStringA("VIDEO", "AdapterFormats", adapterFormatNames.c_str(), path);
  WriteCaps(m_caps, path);
}
