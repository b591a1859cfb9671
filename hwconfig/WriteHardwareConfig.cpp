// WriteHardwareConfig: "Hardware.ini" for the game. The file is rebuilt only when the video card
// has changed, or the file is missing, of another version or not whole; otherwise only the
// player's don't-display choice is updated.
//
// The launcher composes the whole text itself, in the layout the profile functions give a file
// they build key by key, and replaces the file in one checked step (ConfigFileIo.h): written as
// "Hardware.new" beside it, every write and the size that reached the disk checked, then renamed
// over it. The game and later starts find the old file or the whole new one, never a part: a
// launcher ended half way leaves "Hardware.new", which the next run deletes, and a write that
// fails (a full disk) leaves the old file as it was. The profile functions are not used for
// writing, as their success does not say that the bytes are on disk (the platform's cache and
// write later, and garble values longer than 32767 characters).
#include <array>
#include <string>

#include "detection/LauncherInterpreter.h"
#include "hwconfig/ConfigFileIo.h"
#include "hwconfig/HardwareConfig.h"

namespace {

const int kConfigVersion = 1;

// The rebuild's file: the configuration path with "new" for its extension, a name as long as
// "Hardware.ini", so that any folder that holds the one holds the other.
std::string RebuildPath(const char* configPath) {
  std::string path = configPath;
  path.replace(path.rfind('.') + 1, std::string::npos, "new");
  return path;
}

std::string Number(int value) { return IntToText(value, "%d"); }

void AppendCaps(const CapsValues& caps, ConfigText& text) {
  const std::array<int, 20> values = CapsInWritingOrder(caps);
  text.Section("CAPS");
  for (int i = 0; i < 20; ++i) text.Key(kCapsKeys[i], Number(values[i]));
}

}  // namespace

bool LauncherInterpreter::StoredConfigIsCurrent(const ConfigDocument& stored) const {
  const std::optional<std::string_view> description = stored.Find("VIDEO", "Description");
  return IsWholeHardwareConfig(stored) &&
         GetPrivateProfileIntA("CONFIG", "Version", 0, hardwareConfigPath_) == kConfigVersion &&
         SameIgnoringCase(TrimBlanks(ConfigText::AsWritten(adapterDescription_)), *description);
}

// The sections and keys of a rebuild, in the order in which the profile functions would have
// created them: [CONFIG], [VIDEO] (whose AdapterFormats follows Resolutions in its section, if
// written after the format sections), one section per adapter format, [CAPS].
std::string LauncherInterpreter::RebuiltHardwareConfig() const {
  ConfigText text;
  text.Section("CONFIG");
  text.Key("Version", Number(kConfigVersion));
  // A choice read from the old file goes with it (a new card's problems are shown once); one
  // the player made in this run's dialog is kept.
  if (dontDisplayChosen_) text.Key("DontDisplayErrors", Number(1));
  std::vector<std::string> formatNames;
  for (const auto& format : adapterFormats_) formatNames.push_back(format->name);
  text.Section("VIDEO");
  text.Key("Description", adapterDescription_);
  text.Key("Resolutions", JoinList(resolutions_));
  text.Key("AdapterFormats", JoinList(formatNames));
  for (const auto& format : adapterFormats_) {
    text.Section(format->name);
    const std::vector<std::string>* lists[3] = {&format->textureFormats, &format->renderTargets,
                                                &format->bufferDepths};
    for (int i = 0; i < 3; ++i) text.Key(kFormatKeys[i], JoinList(*lists[i]));
  }
  AppendCaps(caps_, text);
  return text.Text();
}

void LauncherInterpreter::WriteHardwareConfig() {
  if (configWritten_) return;
  configWritten_ = true;
  const char* path = hardwareConfigPath_;
  const std::string rebuild = RebuildPath(path);
  DeleteFileA(rebuild.c_str());  // left by a run that did not finish its rebuild

  const ConfigDocument stored = ReadHardwareConfig(path);
  if (StoredConfigIsCurrent(stored)) {
    // The file describes this card already: only the choice is updated.
    const std::string updated =
        stored.WithValue("CONFIG", "DontDisplayErrors", Number(dontDisplayErrors_ ? 1 : 0));
    if (updated != stored.Text()) ReplaceConfigFile(path, rebuild.c_str(), updated);
    return;
  }
  ReplaceConfigFile(path, rebuild.c_str(), RebuiltHardwareConfig());
}
