// WriteHardwareConfig: "Hardware.ini" for the game. The file is rebuilt only when the video card
// has changed (or the file is missing or of another version); otherwise only the player's
// don't-display choice is updated.
//
// A rebuild is written in full as "Hardware.new" beside it and then put in its place in one
// step, so that the game and later starts find the old file or the whole new one, never a
// part: a launcher ended half way through (killed, a power cut) leaves "Hardware.new", which
// the next run deletes, and a rebuild that any write failed in (a full disk) is never put in
// place.
#include <cstring>
#include <string>

#include "detection/LauncherInterpreter.h"
#include "hwconfig/HardwareConfig.h"

namespace {

const int kConfigVersion = 1;
const DWORD kStoredDescriptionSize = 255;

// The rebuild's file: the configuration path with "new" for its extension, a name as long as
// "Hardware.ini", so that any folder that holds the one holds the other.
std::string RebuildPath(const char* configPath) {
  std::string path = configPath;
  path.replace(path.rfind('.') + 1, std::string::npos, "new");
  return path;
}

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

BOOL WriteNumber(const char* section, const char* key, int value, const char* fileName) {
  return WritePrivateProfileStringA(section, key, IntToText(value, "%d").c_str(), fileName);
}

bool WriteCaps(const CapsValues& caps, const char* fileName) {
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
  for (const auto& entry : values) {
    if (!WriteNumber("CAPS", entry.key, entry.value, fileName)) return false;
  }
  return true;
}

}  // namespace

void LauncherInterpreter::WriteHardwareConfig() {
  if (m_configWritten) return;
  m_configWritten = true;
  const char* path = m_hardwareConfigPath;
  const std::string rebuild = RebuildPath(path);
  DeleteFileA(rebuild.c_str());  // left by a run that did not finish its rebuild

  char storedDescription[kStoredDescriptionSize] = {};
  GetPrivateProfileStringA("VIDEO", "Description", "", storedDescription,
                           kStoredDescriptionSize, path);
  const UINT storedVersion = GetPrivateProfileIntA("CONFIG", "Version", 0, path);
  if (EqualsIgnoringCase(m_adapterDescription, storedDescription) &&
      storedVersion == kConfigVersion) {
    // The file describes this card already: only the choice is updated.
    WriteNumber("CONFIG", "DontDisplayErrors", m_dontDisplayErrors ? 1 : 0, path);
    return;
  }

  // Rebuilt from scratch. A choice read from the old file goes with it (a new card's problems
  // are shown once); one the player made in this run's dialog is kept.
  const char* file = rebuild.c_str();
  // Writing stops at the first failed write.
  bool whole = WriteNumber("CONFIG", "Version", kConfigVersion, file);
  if (m_dontDisplayChosen) whole = whole && WriteNumber("CONFIG", "DontDisplayErrors", 1, file);
  whole = whole &&
          WritePrivateProfileStringA("VIDEO", "Description", m_adapterDescription.c_str(), file);
  whole = whole && JoinList("VIDEO", "Resolutions", m_resolutions, file);
  std::string adapterFormatNames;
  for (const auto& format : m_adapterFormats) {
    if (!adapterFormatNames.empty()) adapterFormatNames += ", ";
    adapterFormatNames += format->name;
    const char* section = format->name.c_str();
    whole = whole && JoinList(section, "TextureFormats", format->textureFormats, file);
    whole = whole && JoinList(section, "RenderTargets", format->renderTargets, file);
    whole = whole && JoinList(section, "BufferDepths", format->bufferDepths, file);
  }
  whole = whole &&
          WritePrivateProfileStringA("VIDEO", "AdapterFormats", adapterFormatNames.c_str(), file);
  whole = whole && WriteCaps(m_caps, file);
  // A part of a file is never put in place: after a failed write (a full disk) the old file
  // stays as it is, as it does when the folder refuses the new one.
  if (!whole || !MoveFileExA(file, path, MOVEFILE_REPLACE_EXISTING)) DeleteFileA(file);
}
