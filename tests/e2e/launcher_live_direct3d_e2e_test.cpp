// Detection on a live Direct3D 9: the Windows build under Wine, with no results file, measures
// the adapter that Wine offers, and "Hardware.ini" holds what Direct3D itself says of it, as
// systemprobe.exe asks it in the same prefix. Linux has no Direct3D (the detection library
// reports no adapter there), so the test runs under Wine only.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/InstallFolder.h"
#include "win32.h"

namespace {

// Direct3D 9's numbers of the display formats whose modes the detection library lists, in its
// order, with their depths: R5G6B5, X1R5G5B5, X8R8G8B8, A2R10G10B10.
const struct {
  unsigned format;
  int bitsPerPixel;
} kDisplayFormats[] = {{23, 16}, {24, 16}, {22, 32}, {35, 32}};

std::string IniValue(const InstallFolder& folder, const char* section, const char* key) {
  char value[8192];
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value,
                           folder.File("Hardware.ini").c_str());
  return value;
}

// The launcher's "Resolutions" from the modes Direct3D lists: "w,h,bpp" of at least 640 x 480,
// each once, joined by ", ".
std::string ExpectedResolutions(SystemProbe& system) {
  std::string list;
  std::set<std::string> seen;
  for (const auto& display : kDisplayFormats) {
    std::istringstream modes(system.Ask("modes " + std::to_string(display.format)));
    for (std::string mode; modes >> mode;) {
      const size_t comma = mode.find(',');
      const int width = std::stoi(mode.substr(0, comma));
      const int height = std::stoi(mode.substr(comma + 1));
      const std::string entry = mode + "," + std::to_string(display.bitsPerPixel);
      if (width < 640 || height < 480 || !seen.insert(entry).second) continue;
      list += (list.empty() ? "" : ", ") + entry;
    }
  }
  return list;
}

TEST(LiveDirect3D, DetectionWritesTheAdaptersOwnDescriptionCapsFormatsAndModes) {
  if (!UnderWine()) GTEST_SKIP() << "Linux has no Direct3D 9: the library reports no adapter";
  InstallFolder folder;
  folder.UseLiveSurvey();
  folder.WriteScript("click 1\n");  // Yes in the dialog launches
  const ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(folder.HasRecord()) << "the game was not launched";
  // Wine tells programs that it is Windows 7, which the launcher does not support: the
  // operating-system check lists it, and the dialog asks. That problem is Wine's version, not a
  // fault of the detection on its Direct3D.
  const std::vector<nlohmann::json> dialogs = folder.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const std::string problems = dialogs[0]["controls"].value("1001", "");
  EXPECT_EQ(problems.rfind(ShownText("STR_UNSUPPORTED_OS", "Microsoft Windows 7"), 0), 0u)
      << problems;

  SystemProbe system;
  const std::string description = system.Ask("adapter");
  ASSERT_NE(description, "error") << "Direct3D 9 has no adapter in the prefix";
  EXPECT_EQ(IniValue(folder, "VIDEO", "Description"), description);
  EXPECT_NE(FileBytes(folder.File("Detection.db"))
                .find("directx/d3dadapter/0/description = " + description + "\r\n"),
            std::string::npos)
      << "the library's dump lacks the adapter";
  const std::string resolutions = ExpectedResolutions(system);
  EXPECT_NE(resolutions, "");
  EXPECT_EQ(IniValue(folder, "VIDEO", "Resolutions"), resolutions);
  EXPECT_EQ(IniValue(folder, "CAPS", "StreamsCount"), system.Ask("maxstreams"));
  EXPECT_EQ(IniValue(folder, "CAPS", "ShadowScaling"), "1")
      << "the capability checks stopped short";

  // Every adapter format the display takes has its section of texture, target and depth
  // formats, each a list Direct3D answered for.
  const std::string formats = IniValue(folder, "VIDEO", "AdapterFormats");
  EXPECT_NE(formats.find("D3DFMT_X8R8G8B8"), std::string::npos) << formats;
  std::istringstream list(formats);
  for (std::string format; std::getline(list >> std::ws, format, ',');) {
    SCOPED_TRACE(format);
    for (const char* key : {"TextureFormats", "RenderTargets", "BufferDepths"})
      EXPECT_EQ(IniValue(folder, format.c_str(), key).rfind("D3DFMT_", 0), 0u) << key;
  }
}

}  // namespace
