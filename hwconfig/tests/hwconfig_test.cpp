// "Hardware.ini": its helpers, and the file that WriteHardwareConfig leaves after the checks of
// an interpreter, read back with the profile functions.
#include <fstream>

#include "detection/tests/InterpreterFixture.h"
#include "hwconfig/ConfigDocument.h"
#include "hwconfig/HardwareConfig.h"
#include "tests/support/test_helpers.h"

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

std::string FileText(const char* file = "Hardware.ini") { return FileBytes(file); }

TEST(JoinList, SeparatesItemsWithCommaAndBlank) {
  const struct {
    std::vector<std::string> items;
    const char* value;
  } cases[] = {{{}, ""}, {{"640,480,16"}, "640,480,16"},
               {{"640,480,16", "800,600,32", "1024,768,32"}, "640,480,16, 800,600,32, 1024,768,32"}};
  for (const auto& c : cases) EXPECT_EQ(c.value, JoinList(c.items));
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

namespace {

// What the launcher wrote before it composed the file itself: one profile write per key, in
// writing order. The launcher's own file must be byte for byte what these writes give.
void WriteThroughProfile(const LauncherInterpreter& judge, bool choiceMadeNow, const char* file) {
  auto write = [file](const std::string& section, const char* key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file));
  };
  write("CONFIG", "Version", "1");
  if (choiceMadeNow) write("CONFIG", "DontDisplayErrors", "1");
  write("VIDEO", "Description", judge.AdapterDescription());
  write("VIDEO", "Resolutions", JoinList(judge.Resolutions()));
  std::vector<std::string> names;
  for (const auto& format : judge.AdapterFormats()) {
    names.push_back(format->name);
    write(format->name, "TextureFormats", JoinList(format->textureFormats));
    write(format->name, "RenderTargets", JoinList(format->renderTargets));
    write(format->name, "BufferDepths", JoinList(format->bufferDepths));
  }
  write("VIDEO", "AdapterFormats", JoinList(names));
  const std::array<int, 20> caps = CapsInWritingOrder(judge.Caps());
  for (int i = 0; i < 20; ++i) write("CAPS", kCapsKeys[i], IntToText(caps[i], "%d"));
}

void WriteText(const char* file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

// First runs (with the usual and with a very long Resolutions value, and with no format at
// all) and a kept file whose choice is added: the same bytes as the profile writes give.
TEST_F(HardwareConfigTest, TheFileIsTheOneTheProfileWritesWouldLeave) {
  const struct {
    const char* name;
    int extraModes;
    bool noFormats;
  } cases[] = {{"usual", 0, false}, {"40000 more modes", 40000, false}, {"no format", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int i = 0; i < c.extraModes; ++i) {
      results.Add(AdapterKey(0, "modes/width"), 1024 + i % 1000);
      results.Add(AdapterKey(0, "modes/height"), 769 + i / 1000);  // none of the fixture's
      results.Add(AdapterKey(0, "modes/bpp"), 32);
    }
    if (c.noFormats)
      for (const char* pair : {"checkdevicetype/1/23/23", "checkdevicetype/1/22/21"})
        results.Set(AdapterKey(0, pair), false);
    const auto first = Judge();
    ASSERT_EQ(first->Resolutions().size(), 3u + c.extraModes);
    WriteThroughProfile(*first, false, "profile.ini");
    EXPECT_EQ(FileText(), FileText("profile.ini"));

    // The next run keeps the file and adds the choice (0: nobody was asked) to [CONFIG].
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "0", "profile.ini"));
    Judge();
    EXPECT_EQ(FileText(), FileText("profile.ini"));
    TearDown();
  }
}

// A file cut short at any line start or in the middle of any line (a power cut, a full disk, a
// copy that stopped) is rebuilt as a missing one is, and its choice is not trusted.
TEST_F(HardwareConfigTest, AFileCutShortAnywhereIsRebuiltAndItsChoiceIgnored) {
  Judge();
  const std::string rebuilt = FileText();
  ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", "Hardware.ini"));
  const std::string whole = FileText();
  ASSERT_TRUE(LauncherInterpreter("").DontDisplayErrors());
  std::vector<size_t> cuts;
  for (size_t start = 0; start < whole.size();) {
    const size_t end = whole.find("\r\n", start);
    cuts.push_back(start);
    cuts.push_back((start + end) / 2);
    start = end + 2;
  }
  cuts.push_back(whole.size() - 1);  // between CR and LF of the last line
  int rebuilds = 0;
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: ..." +
                 whole.substr(cut > 20 ? cut - 20 : 0, std::min<size_t>(cut, 20)));
    WriteText("Hardware.ini", whole.substr(0, cut));
    const bool lastLineWhole = cut == whole.size() - 1;
    EXPECT_EQ(LauncherInterpreter("").DontDisplayErrors(), lastLineWhole);
    Judge();
    EXPECT_EQ(FileText(), lastLineWhole ? whole.substr(0, cut) : rebuilt);
    rebuilds += FileText() == rebuilt;
  }
  EXPECT_EQ(rebuilds, static_cast<int>(cuts.size()) - 1);
}

// Descriptions that the profile reads do not give back as written (in quotes, longer than their
// 255-byte buffer, with blanks around them) still match the stored one, so the file is kept.
TEST_F(HardwareConfigTest, DescriptionsInQuotesOrOfAnyLengthKeepTheFile) {
  const std::string cases[] = {"\"RADEON 9800 PRO\"", "'RADEON 9800 PRO'",
                               std::string(255, 'R'), std::string(400, 'r') + " 9800",
                               "  RADEON 9800 PRO  "};
  for (const std::string& description : cases) {
    SCOPED_TRACE(description);
    SetUp();
    results.Set(AdapterKey(0, "description"), description.c_str());
    Judge();
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", "Hardware.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("VIDEO", "Marker", "kept", "Hardware.ini"));
    const auto second = Judge();
    EXPECT_TRUE(second->DontDisplayErrors());
    EXPECT_EQ("kept", ReadValue("VIDEO", "Marker"));
    EXPECT_EQ("1", ReadValue("CONFIG", "DontDisplayErrors"));
    TearDown();
  }
}

// A line end in a value would end its line and make the rest a line of the value's own (a
// description "X\r\n[CAPS]..." would write keys): it is written as a blank, and still matches.
TEST_F(HardwareConfigTest, ALineEndInAValueCannotMakeALineOfItsOwn) {
  results.Set(AdapterKey(0, "description"), "Card\r\n[CAPS]\r\nZBias=1\nX");
  Judge();
  EXPECT_EQ("Card  [CAPS]  ZBias=1 X", ReadValue("VIDEO", "Description"));
  EXPECT_EQ(std::string::npos, FileText().find("\n[CAPS]\r\nZBias=1"));
  ASSERT_TRUE(WritePrivateProfileStringA("VIDEO", "Marker", "kept", "Hardware.ini"));
  Judge();
  EXPECT_EQ("kept", ReadValue("VIDEO", "Marker"));
}

// A setting changed in a file of any layout: the text the profile write leaves.
TEST(ConfigDocument, SetsAValueAsTheProfileWriteDoes) {
  const char* const texts[] = {
      "",
      "[CONFIG]\r\nVersion=1\r\n[VIDEO]\r\nDescription=x\r\n",
      "[config]\r\nversion = 1\r\ndontdisplayerrors = 0\r\n",
      "[CONFIG]\r\nVersion=1\r\n\r\n\r\n[VIDEO]\r\n",
      "; comment\n[CONFIG]\nVersion=1\n; inside\n\n[VIDEO]\nDescription=x",
      "[CONFIG]\rVersion=1\r[CONFIG]\rDontDisplayErrors=1\r",
      "[VIDEO]\r\nDescription=x\r\n",
      "  [ CONFIG ]  \r\n DontDisplayErrors=1\r\n",
      "[CONFIG]\r\nDontDisplayErrors\r\nnot an entry\r\n",
  };
  for (const char* text : texts) {
    for (const char* value : {"0", "1"}) {
      SCOPED_TRACE(std::string(text) + " <- " + value);
      WriteText("layer.ini", text);
      ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", value, "layer.ini"));
      EXPECT_EQ(ConfigDocument(text).WithValue("CONFIG", "DontDisplayErrors", value),
                FileText("layer.ini"));
    }
  }
}

// The launcher's own reader of the file, in and beyond what the profile reads give.
TEST(ConfigDocument, FindsValuesAsTheyStand) {
  const ConfigDocument file(
      "[Video]\r\n Description = \"Quoted\" \r\n; Resolutions=commented\r\n[CAPS]\rZBias=\r"
      "[video]\nResolutions=second section\n");
  EXPECT_EQ(file.Find("VIDEO", "description").value_or("(none)"), "\"Quoted\"");
  EXPECT_EQ(file.Find("CAPS", "ZBias").value_or("(none)"), "");
  EXPECT_FALSE(file.Find("VIDEO", "Resolutions")) << "only the first section counts";
  EXPECT_FALSE(file.Find("CONFIG", "Version"));
  EXPECT_TRUE(file.EndsWithLineEnd());
  EXPECT_FALSE(ConfigDocument("[CONFIG]\r\nVersion=1").EndsWithLineEnd());
  EXPECT_FALSE(ConfigDocument("").EndsWithLineEnd());
}
