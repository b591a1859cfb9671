// "Hardware.ini": its helpers, and the file that WriteHardwareConfig leaves after the checks of
// an interpreter, read back with the profile functions.
#include <fstream>
#include <sstream>

#include "InterpreterFixture.h"
#include "hwconfig/HardwareConfig.h"

namespace {

// Stands for a missing key, so that a test can tell it from a key written with an empty value;
// NothingUsableGivesEmptyLists needs both.
const char kAbsent[] = "(absent)";

// Cuts a value after 1023 characters. It returns a string, so EXPECT_EQ compares the text and not
// the pointers.
std::string ReadValue(const char* section, const char* key, const char* file = "Hardware.ini") {
  char value[1024] = {};
  GetPrivateProfileStringA(section, key, kAbsent, value, sizeof value, file);
  return value;
}

// Binary mode keeps the "\r\n" line ends that some tests look for. A file that cannot be opened
// gives an empty string.
std::string FileText(const char* file = "Hardware.ini") {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The items hold commas of their own and are not quoted, so only the blank after a comma marks the
// next item. The empty list expects "" and not kAbsent: the key must be written even with no
// items.
TEST_F(InterpreterTest, JoinListSeparatesItemsWithCommaAndBlank) {
  const struct {
    std::vector<std::string> items;
    const char* value;
  } cases[] = {{{}, ""}, {{"640,480,16"}, "640,480,16"},
               {{"640,480,16", "800,600,32", "1024,768,32"}, "640,480,16, 800,600,32, 1024,768,32"}};
  for (const auto& c : cases) {
    JoinList("VIDEO", "Resolutions", c.items, "list.ini");
    EXPECT_EQ(c.value, ReadValue("VIDEO", "Resolutions", "list.ini"));
  }
}

TEST(IntToText, FormatsOne32BitInteger) {
  // The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit an int and the minus
  // sign would be applied only afterwards.
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {1, "1"}, {-1, "-1"}, {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, IntToText(c.value, "%d"));
}

// Each Judge call takes a new interpreter through the steps over the shared results, so a second
// call in a test acts as the next start of the launcher and meets the file the first one left.
class HardwareConfigTest : public InterpreterTest {
 protected:
  // One interpretation without the dialog: adapters, checks, then the file.
  std::unique_ptr<LauncherInterpreter> Judge(const char* commandLine = "") {
    auto judge = std::make_unique<LauncherInterpreter>(commandLine);
    judge->ChooseAdapter(results);
    judge->FindHalAdapter(results);
    judge->RunChecks(results);
    judge->WriteHardwareConfig();
    // Handed back so that a test can ask for the stored choice or call WriteHardwareConfig again
    // on the same object.
    return judge;
  }
};

// DontDisplayErrors is expected to be absent, not "0": without a choice the key is not written at
// all.
TEST_F(HardwareConfigTest, AFirstRunWritesEverySectionAndKey) {
  Judge();
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {
      {"CONFIG", "Version", "1"},
      {"CONFIG", "DontDisplayErrors", kAbsent},
      {"VIDEO", "Description", "RADEON 9800 PRO"},
      {"VIDEO", "Resolutions", "640,480,16, 800,600,32, 1024,768,32"},
      {"VIDEO", "AdapterFormats", "D3DFMT_R5G6B5, D3DFMT_X8R8G8B8"},
      {"D3DFMT_R5G6B5", "TextureFormats",
       "D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, "
       "D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5"},
      {"D3DFMT_R5G6B5", "RenderTargets", "D3DFMT_A8R8G8B8, D3DFMT_R5G6B5"},
      {"D3DFMT_R5G6B5", "BufferDepths", "D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32"},
      {"D3DFMT_X8R8G8B8", "RenderTargets", "D3DFMT_A8R8G8B8, D3DFMT_R5G6B5"},
      // The good adapter: ATI, no Z-enable fix, so the depth-bias bits stand.
      {"CAPS", "NonPow2Textures", "0"},
      {"CAPS", "StreamsCount", "16"},
      {"CAPS", "PureDevice", "1"},
      {"CAPS", "WFog", "1"},
      {"CAPS", "ZFog", "1"},
      {"CAPS", "PixelFog", "1"},
      {"CAPS", "FogRange", "1"},
      {"CAPS", "VertexFog", "1"},
      {"CAPS", "ZBias", "1"},
      {"CAPS", "SquareOnlyTextures", "0"},
      {"CAPS", "CanStretchRect", "1"},
      {"CAPS", "AlphaPalette", "1"},
      {"CAPS", "MaxVertexShaderConst", "256"},
      {"CAPS", "FullscreenGamma", "1"},
      {"CAPS", "AllowDisableVSync", "1"},
      {"CAPS", "ShadowScaling", "1"},
      {"CAPS", "ColorDiffusion", "1"},
      {"CAPS", "ForceVSFog", "1"},
      {"CAPS", "InvertFogRange", "0"},
      {"CAPS", "ZEnableFix", "0"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(e.value, ReadValue(e.section, e.key)) << e.section << "/" << e.key;
  }
  // Sections in writing order, and the twenty CAPS keys in theirs.
  const std::string text = FileText();
  // Each search starts where the last marker was found, so a marker that stands too early in the
  // file is not found. The brackets matter: a bare D3DFMT_R5G6B5 would already match inside the
  // AdapterFormats value.
  size_t at = 0;
  for (const char* marker :
       {"[CONFIG]", "[VIDEO]", "[D3DFMT_R5G6B5]", "[D3DFMT_X8R8G8B8]", "[CAPS]",
        "NonPow2Textures=", "StreamsCount=", "PureDevice=", "WFog=", "ZFog=", "PixelFog=",
        "FogRange=", "VertexFog=", "ZBias=", "SquareOnlyTextures=", "CanStretchRect=",
        "AlphaPalette=", "MaxVertexShaderConst=", "FullscreenGamma=", "AllowDisableVSync=",
        "ShadowScaling=", "ColorDiffusion=", "ForceVSFog=", "InvertFogRange=", "ZEnableFix="}) {
    const size_t found = text.find(marker, at);
    // Ends the test at the first missing marker, as npos would be no use as the next starting
    // point.
    ASSERT_NE(std::string::npos, found) << marker << " not after position " << at;
    at = found;
  }
}

TEST_F(HardwareConfigTest, TheSameCardKeepsTheFileAndStoresTheChoice) {
  Judge();
  // The same name in lower case must still count as the same card.
  WritePrivateProfileStringA("VIDEO", "Description", "radeon 9800 pro", "Hardware.ini");
  // Marker is a key that a fresh file does not have, so it survives only when the old file is
  // kept.
  WritePrivateProfileStringA("VIDEO", "Marker", "kept", "Hardware.ini");
  WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", "Hardware.ini");
  const auto second = Judge();
  EXPECT_TRUE(second->DontDisplayErrors());
  EXPECT_EQ("kept", ReadValue("VIDEO", "Marker"));
  EXPECT_EQ("1", ReadValue("CONFIG", "DontDisplayErrors"));
}

// Each case changes one thing: the first stores another description with the version left at "1",
// the second keeps the description and stores version "2".
TEST_F(HardwareConfigTest, AnotherCardOrVersionRebuildsTheFile) {
  const struct {
    const char* name;
    const char* description;
    const char* version;
  } cases[] = {{"another card", "GeForce FX 5900", "1"}, {"another version", nullptr, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a fresh start. The framework also calls SetUp before the body and TearDown
    // after it, so both must bear being called twice in a row.
    SetUp();
    Judge();
    if (c.description) {
      WritePrivateProfileStringA("VIDEO", "Description", c.description, "Hardware.ini");
    }
    WritePrivateProfileStringA("CONFIG", "Version", c.version, "Hardware.ini");
    WritePrivateProfileStringA("VIDEO", "Marker", "stale", "Hardware.ini");
    WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", "Hardware.ini");
    Judge();
    // A missing Marker proves the rebuild, and the stored "1" for DontDisplayErrors must go with
    // the old file.
    EXPECT_EQ(kAbsent, ReadValue("VIDEO", "Marker"));
    EXPECT_EQ(kAbsent, ReadValue("CONFIG", "DontDisplayErrors"));
    EXPECT_EQ("RADEON 9800 PRO", ReadValue("VIDEO", "Description"));
    EXPECT_EQ("1", ReadValue("CONFIG", "Version"));
    TearDown();
  }
}

// A rebuild is made whole as "Hardware.new" and then takes the place of "Hardware.ini"; one
// left by a run that was ended half way is deleted first, whether this run rebuilds or keeps.
TEST_F(HardwareConfigTest, ARebuildIsMadeAsideAndAStaleOneIsDeleted) {
  const struct {
    const char* name;
    const char* storedDescription;  // in "Hardware.ini" before the run; null: no file
    bool kept;
  } cases[] = {{"first run", nullptr, false},
               {"another card", "GeForce FX 5900", false},
               {"the same card", "RADEON 9800 PRO", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.storedDescription) {
      // Makes a complete file first, so that only the description decides whether the next run
      // keeps it.
      Judge();
      WritePrivateProfileStringA("VIDEO", "Description", c.storedDescription, "Hardware.ini");
      WritePrivateProfileStringA("VIDEO", "Marker", "old", "Hardware.ini");
    }
    // If the rebuild added to this leftover instead of starting anew, "half built" would turn up
    // as Marker in "Hardware.ini".
    WritePrivateProfileStringA("VIDEO", "Marker", "half built", "Hardware.new");
    Judge();
    EXPECT_FALSE(std::filesystem::exists("Hardware.new"));
    EXPECT_EQ(c.kept ? "old" : kAbsent, ReadValue("VIDEO", "Marker"));
    // CONFIG is the first section and CAPS the last, so these two values show that the file
    // reaches from end to end, kept or rebuilt.
    EXPECT_EQ("1", ReadValue("CONFIG", "Version"));
    EXPECT_EQ("0", ReadValue("CAPS", "SquareOnlyTextures"));
    TearDown();
  }
}

// Tick and Yes in this run's dialog go into a rebuilt file too, where a kept file would have
// them; a choice only read from the old file does not (AnotherCardOrVersionRebuildsTheFile).
// The unattended UI reads its script once per process: the only dialog of these tests.
TEST_F(HardwareConfigTest, ARebuildKeepsTheChoiceMadeInThisRunsDialog) {
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before the variable points to it.
  std::ofstream(folder / "script.txt") << "click 1002\nOK\nclick 1\n";
  setenv("ZRT_UI_SCRIPT", (folder / "script.txt").string().c_str(), 1);
  Judge();
  // Makes the stored card differ from the one in results, which forces the rebuild.
  WritePrivateProfileStringA("VIDEO", "Description", "GeForce FX 5900", "Hardware.ini");
  LauncherInterpreter judge("ZRTLauncher -fail");  // "-fail": a problem, so the dialog
  judge.Interpret(results);
  // Cleared before the checks, so that the variable does not reach later tests.
  unsetenv("ZRT_UI_SCRIPT");
  EXPECT_TRUE(judge.DontDisplayErrors());
  EXPECT_EQ("RADEON 9800 PRO", ReadValue("VIDEO", "Description"));
  // Position 0 pins the very start of the file: the choice stands right after Version and before
  // [VIDEO], with nothing in between.
  EXPECT_EQ(0u, FileText().find("[CONFIG]\r\nVersion=1\r\nDontDisplayErrors=1\r\n[VIDEO]\r\n"));
}

TEST_F(HardwareConfigTest, NothingUsableGivesEmptyLists) {
  // With both pairs refused no adapter format is left, so AdapterFormats is empty and no section
  // for a format is written.
  for (const char* pair : {"checkdevicetype/1/23/23", "checkdevicetype/1/22/21"}) {
    results.Set(AdapterKey(0, pair), false);
  }
  // Takes the display modes out of the results, which leaves Resolutions empty.
  for (const char* item : {"modes/width", "modes/height", "modes/bpp"}) {
    results.Remove(AdapterKey(0, item));
  }
  Judge();
  EXPECT_EQ("", ReadValue("VIDEO", "AdapterFormats"));
  EXPECT_EQ("", ReadValue("VIDEO", "Resolutions"));
  EXPECT_EQ(kAbsent, ReadValue("D3DFMT_R5G6B5", "TextureFormats"));
  EXPECT_NE(std::string::npos, FileText().find("AdapterFormats=\r\n"));
}

// With full results all three values are "1", as the first-run test shows. One missing item turns
// the first two to "0", while ZBias keeps its value.
TEST_F(HardwareConfigTest, CapsCutShortLeaveTheVendorValuesAtZero) {
  results.Remove(AdapterKey(0, "caps/presentationintervals"));
  Judge();
  EXPECT_EQ("0", ReadValue("CAPS", "ShadowScaling"));
  EXPECT_EQ("0", ReadValue("CAPS", "ForceVSFog"));
  EXPECT_EQ("1", ReadValue("CAPS", "ZBias"));
}

TEST_F(HardwareConfigTest, AnInterpreterWritesTheFileOnce) {
  const auto judge = Judge();
  // The file must have existed and be gone now, or its absence at the end would prove nothing
  // about the second call.
  ASSERT_TRUE(DeleteFileA("Hardware.ini"));
  judge->WriteHardwareConfig();
  EXPECT_FALSE(std::filesystem::exists("Hardware.ini"));
}

TEST_F(HardwareConfigTest, SafeDeletesTheFileBeforeTheChoiceIsRead) {
  Judge();
  WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", "Hardware.ini");
  // The order matters: this interpreter shows that the stored choice is read on construction, and
  // the next one, with "-safe", deletes the file.
  EXPECT_TRUE(LauncherInterpreter("ZRTLauncher").DontDisplayErrors());
  EXPECT_FALSE(LauncherInterpreter("\\games\\zrt\\ZRTLauncher -safe").DontDisplayErrors());
  EXPECT_FALSE(std::filesystem::exists("Hardware.ini"));
}

TEST_F(HardwareConfigTest, TheFileLivesInTheCurrentDirectory) {
  const LauncherInterpreter judge("");
  // This buffer hides the fixture's own folder. Nothing has been written here, so the path is
  // known from construction on.
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  EXPECT_EQ(std::string(folder) + "\\Hardware.ini", judge.HardwareConfigPath());
}

}  // namespace
