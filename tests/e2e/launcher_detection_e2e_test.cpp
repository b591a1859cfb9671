// Hardware detection through the staged launcher: results files as the detection library's only
// source, the dialog and boxes answered by script, "Hardware.ini" read back with the profile
// functions, "Detection.db" read as bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/InstallFolder.h"
#include "win32.h"

namespace {

const char kTickAndYes[] = "click 1002\nOK\nclick 1\n";  // the check box opens its own box
const char kYes[] = "click 1\n";
const char kNo[] = "click 2\n";
const char kUserErrorsBegin[] = "\r\n--------- BEGIN User Errors : -----------\r\n";
const char kUserErrorsEnd[] = "\r\n--------- END User Errors : -----------\r\n";
const char kDescriptionKey[] = "directx/d3dadapter/0/description";

// The values of a results-file key, in the order listed.
std::vector<std::string> ValuesOf(const std::string& results, const std::string& key) {
  std::vector<std::string> values;
  const std::regex line("^\\s*" + key + "\\s*=\\s*(.*?)\\s*$");
  std::istringstream in(results);
  std::smatch match;
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, match, line)) values.push_back(match[1]);
  return values;
}

// The results with every value of the key replaced by one.
std::string WithValue(const std::string& results, const std::string& key,
                      const std::string& value) {
  return std::regex_replace(results, std::regex("^" + key + " = .*$", std::regex::multiline),
                            key + " = " + value);
}

// "Hardware.ini" of the folder as the profile functions read it.
class HardwareIni {
 public:
  explicit HardwareIni(const InstallFolder& folder) : path_(folder.File("Hardware.ini")) {}

  bool Exists() const { return std::ifstream(path_).good(); }
  std::vector<std::string> Sections() const { return Names(nullptr); }
  std::vector<std::string> Keys(const std::string& section) const { return Names(section.c_str()); }
  std::string Value(const std::string& section, const std::string& key) const {
    char value[4096];
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", value, sizeof value,
                             path_.c_str());
    return value;
  }
  void Write(const std::string& section, const std::string& key, const std::string& value) const {
    ASSERT_TRUE(
        WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()));
  }

 private:
  std::vector<std::string> Names(const char* section) const {
    std::vector<char> list(1 << 16);
    const DWORD length = GetPrivateProfileStringA(section, nullptr, "", list.data(),
                                                  static_cast<DWORD>(list.size()), path_.c_str());
    std::vector<std::string> names;
    for (DWORD at = 0; at < length; at += static_cast<DWORD>(names.back().size()) + 1)
      names.push_back(list.data() + at);
    return names;
  }

  std::string path_;
};

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  size_t start = 0;
  for (size_t end; (end = list.find(", ", start)) != std::string::npos; start = end + 2)
    items.push_back(list.substr(start, end - start));
  items.push_back(list.substr(start));
  return items;
}

TEST(HardwareConfiguration, FirstRunWritesEverySectionAndKey) {
  InstallFolder folder;
  const std::string results = SampleResults("meets-requirements.results");
  ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(folder.HasRecord()) << "the game was not launched";
  const HardwareIni ini(folder);

  EXPECT_EQ(ini.Keys("CONFIG"), std::vector<std::string>{"Version"});
  EXPECT_EQ(ini.Value("CONFIG", "Version"), "1");
  EXPECT_EQ(ini.Keys("VIDEO"),
            (std::vector<std::string>{"Description", "Resolutions", "AdapterFormats"}));
  EXPECT_EQ(ini.Value("VIDEO", "Description"), ValuesOf(results, kDescriptionKey).at(0));
  // Every mode of the sample qualifies, so each is listed once, in the library's order.
  const std::vector<std::string> widths = ValuesOf(results, "directx/d3dadapter/0/modes/width");
  const std::vector<std::string> heights = ValuesOf(results, "directx/d3dadapter/0/modes/height");
  const std::vector<std::string> depths = ValuesOf(results, "directx/d3dadapter/0/modes/bpp");
  ASSERT_FALSE(widths.empty());
  std::string modes;
  for (size_t i = 0; i < widths.size(); ++i)
    modes += (i ? ", " : "") + widths[i] + "," + heights.at(i) + "," + depths.at(i);
  EXPECT_EQ(ini.Value("VIDEO", "Resolutions"), modes);

  // The sections are created in writing order: one per adapter format between VIDEO and CAPS.
  const std::vector<std::string> formats = SplitList(ini.Value("VIDEO", "AdapterFormats"));
  EXPECT_FALSE(formats.empty());
  std::vector<std::string> sections = {"CONFIG", "VIDEO"};
  sections.insert(sections.end(), formats.begin(), formats.end());
  sections.push_back("CAPS");
  EXPECT_EQ(ini.Sections(), sections);
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    EXPECT_EQ(format.rfind("D3DFMT_", 0), 0u);
    EXPECT_EQ(ini.Keys(format),
              (std::vector<std::string>{"TextureFormats", "RenderTargets", "BufferDepths"}));
    for (const std::string& key : ini.Keys(format)) EXPECT_NE(ini.Value(format, key), "") << key;
  }

  const std::vector<std::string> caps = {"NonPow2Textures",
                                         "StreamsCount",
                                         "PureDevice",
                                         "WFog",
                                         "ZFog",
                                         "PixelFog",
                                         "FogRange",
                                         "VertexFog",
                                         "ZBias",
                                         "SquareOnlyTextures",
                                         "CanStretchRect",
                                         "AlphaPalette",
                                         "MaxVertexShaderConst",
                                         "FullscreenGamma",
                                         "AllowDisableVSync",
                                         "ShadowScaling",
                                         "ColorDiffusion",
                                         "ForceVSFog",
                                         "InvertFogRange",
                                         "ZEnableFix"};
  EXPECT_EQ(ini.Keys("CAPS"), caps);
  for (const std::string& key : caps)
    EXPECT_TRUE(std::regex_match(ini.Value("CAPS", key), std::regex("-?[0-9]+"))) << key;
  EXPECT_EQ(ini.Value("CAPS", "StreamsCount"),
            ValuesOf(results, "directx/d3dadapter/0/caps/maxstreams").at(0));
  EXPECT_EQ(ini.Value("CAPS", "ShadowScaling"), "1") << "the capability checks stopped short";
}

// The launch-anyway dialog as the player meets it: the library's texts in its caption and
// controls, the check box's own box, and the answers written back; its size in pixels is the
// platform's (dialog units scale with the dialog font), so it is printed, not compared.
TEST(HardwareConfiguration, TheDialogShowsTheLibrarysTextsAndTakesTheTickAndYes) {
  InstallFolder folder;
  folder.WriteScript(kTickAndYes);
  const ProgramRun run = folder.RunLauncher("run=0", 60000, "-fail");
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(folder.HasRecord()) << "Yes did not launch the game";
  const std::vector<nlohmann::json> dialogs = folder.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const nlohmann::json& dialog = dialogs[0];
  EXPECT_EQ(dialog["template"], 139);
  EXPECT_EQ(dialog["caption"], ShownText("STR_ZRT_TITLE"));
  const nlohmann::json& controls = dialog["controls"];
  EXPECT_EQ(controls.value("1", ""), ShownText("STR_YES"));
  EXPECT_EQ(controls.value("2", ""), ShownText("STR_NO"));
  EXPECT_EQ(controls.value("1002", ""), ShownText("STR_DONT_DISPLAY"));
  EXPECT_EQ(controls.value("1004", ""), ShownText("STR_UNSUPPORTED_WARNING1") + "\r\n" +
                                            ShownText("STR_UNSUPPORTED_WARNING2") + "\r\n" +
                                            ShownText("STR_ASK_LAUNCH_GAME_ANYWAY"));
  EXPECT_NE(controls.value("1001", "").find("FAILURE MODE\r\n"), std::string::npos);
  EXPECT_EQ(dialog["answer"], "IDOK");
  EXPECT_EQ(dialog["dontDisplay"], 1);
  EXPECT_EQ(dialog["scripted"], true);
  std::printf("dialog 139: %d x %d pixels\n", dialog.value("width", 0), dialog.value("height", 0));

  const std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << "the check box opens its own box";
  EXPECT_EQ(boxes[0]["text"], ShownText("STR_DONT_DISPLAY_MSG", "Hardware.ini"));
  EXPECT_EQ(boxes[0]["buttons"], "OK");
  EXPECT_EQ(boxes[0]["answer"], "OK");
}

// A second run after a first one that wrote the file.
struct SecondRun {
  const char* name;
  const char* options;
  const char* description;   // the card's description in the second run; null: the same card
  const char* storedChoice;  // "DontDisplayErrors" put in the file before it, or null
  const char* script;
  bool dialog;
  bool kept;                // the file kept (a key of our own survives) rather than rebuilt
  const char* choiceAfter;  // "DontDisplayErrors" after the run ("<none>": absent)
};

void PrintTo(const SecondRun& run, std::ostream* out) { *out << run.name; }

class SecondRunTest : public ::testing::TestWithParam<SecondRun> {};

TEST_P(SecondRunTest, KeepsOrRebuildsHardwareIniAndStoresTheChoice) {
  const SecondRun& c = GetParam();
  InstallFolder folder;
  const HardwareIni ini(folder);
  ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  ASSERT_EQ(ini.Value("CONFIG", "Version"), "1");
  ini.Write("VIDEO", "LeftByTheTest", "1");
  if (c.storedChoice) ini.Write("CONFIG", "DontDisplayErrors", c.storedChoice);
  std::string results = SampleResults("meets-requirements.results");
  if (c.description) results = WithValue(results, kDescriptionKey, c.description);
  folder.WriteResults(results);
  folder.WriteScript(c.script);

  ProgramRun run = folder.RunLauncher("run=0", 60000, c.options);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(folder.Dialogs().size(), c.dialog ? 1u : 0u);
  EXPECT_TRUE(folder.HasRecord()) << "the game was not launched";
  EXPECT_EQ(ini.Value("VIDEO", "LeftByTheTest") == "1", c.kept);
  EXPECT_EQ(ini.Value("CONFIG", "DontDisplayErrors"), c.choiceAfter);
  // The description of the run that wrote the file.
  const std::string& writer = c.kept ? SampleResults("meets-requirements.results") : results;
  EXPECT_EQ(ini.Value("VIDEO", "Description"), ValuesOf(writer, kDescriptionKey).at(0));
  EXPECT_EQ(ini.Value("CONFIG", "Version"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    HardwareConfiguration, SecondRunTest,
    ::testing::Values(
        // "-fail" brings the dialog up on a machine that meets every requirement.
        SecondRun{"SameCardStoresTheChoice", "-fail", nullptr, nullptr, kTickAndYes, true, true,
                  "1"},
        SecondRun{"SameCardInOtherCaseIsTheSameCard", "-fail", "radeon 9800 pro", nullptr,
                  kTickAndYes, true, true, "1"},
        SecondRun{"StoredChoiceHidesTheDialog", "-fail", nullptr, "1", "", false, true, "1"},
        // A rebuild keeps the choice made in its own dialog, and drops one read from the old
        // file: the new card's problems are shown once.
        SecondRun{"DifferentCardRebuildsAndKeepsTheChoiceMadeNow", "-fail", "RADEON 9700 PRO",
                  nullptr, kTickAndYes, true, false, "1"},
        SecondRun{"DifferentCardRebuildsAndForgetsTheStoredChoice", "-fail", "RADEON 9700 PRO",
                  "1", "", false, false, "<none>"},
        SecondRun{"DifferentCardRebuildsWithoutAChoice", "-fail", "RADEON 9700 PRO", nullptr, kYes,
                  true, false, "<none>"},
        SecondRun{"SafeDeletesTheFileFirst", "-safe -fail", nullptr, "1", kYes, true, false,
                  "<none>"},
        SecondRun{"SafeThenTheChoiceMadeNowIsStored", "-safe -fail", nullptr, "1", kTickAndYes,
                  true, false, "1"}),
    [](const ::testing::TestParamInfo<SecondRun>& info) { return std::string(info.param.name); });

// The verdict of one run, and what it leaves in "Detection.db".
struct Verdict {
  const char* name;
  const char* sample;
  const char* options;
  const char* script;
  bool dialog;
  bool launched;
  const char* problem;  // a text of the problem list (each line ends in CR LF); null: none
};

void PrintTo(const Verdict& verdict, std::ostream* out) { *out << verdict.name; }

class VerdictTest : public ::testing::TestWithParam<Verdict> {};

TEST_P(VerdictTest, DecidesTheLaunchAndWritesBothFiles) {
  const Verdict& c = GetParam();
  InstallFolder folder;
  const std::string results = SampleResults(c.sample);
  folder.WriteResults(results);
  folder.WriteScript(c.script);
  ProgramRun run = folder.RunLauncher("run=0", 60000, c.options);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(folder.HasRecord(), c.launched);
  EXPECT_TRUE(folder.MessageBoxes().empty());
  // Written whatever the player answered.
  EXPECT_EQ(HardwareIni(folder).Value("CONFIG", "Version"), "1");

  const std::string db = FileBytes(folder.File("Detection.db"));
  const std::string description = ValuesOf(results, kDescriptionKey).at(0);
  EXPECT_NE(db.find(std::string(kDescriptionKey) + " = " + description + "\r\n"), std::string::npos)
      << "the library's dump is missing";
  const std::vector<nlohmann::json> dialogs = folder.Dialogs();
  ASSERT_EQ(dialogs.size(), c.dialog ? 1u : 0u);
  if (c.problem == nullptr) {
    EXPECT_EQ(db.find("User Errors"), std::string::npos);
    return;
  }
  // The dialog listed the problems that the file holds, line for line.
  const std::string problems = dialogs.at(0)["controls"]["1001"];
  EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
  const std::string block = kUserErrorsBegin + problems + kUserErrorsEnd;
  EXPECT_GT(db.size(), block.size());
  EXPECT_EQ(db.substr(db.size() - std::min(db.size(), block.size())), block);
}

INSTANTIATE_TEST_SUITE_P(
    Detection, VerdictTest,
    ::testing::Values(Verdict{"MeetsEveryRequirement", "meets-requirements.results", "", "", false,
                              true, nullptr},
                      Verdict{"FailureModeAddsItsLine", "meets-requirements.results", "-fail", kYes,
                              true, true, "FAILURE MODE\r\n"},
                      Verdict{"NoInTheDialogEndsTheLauncher", "fails-several.results", "", kNo,
                              true, false, "\r\n"},
                      Verdict{"EscapeInTheDialogEndsTheLauncher", "fails-several.results", "",
                              "escape\n", true, false, "\r\n"},
                      Verdict{"YesInTheDialogLaunches", "fails-several.results", "", kYes, true,
                              true, "\r\n"}),
    [](const ::testing::TestParamInfo<Verdict>& info) { return std::string(info.param.name); });

// A detection that cannot run or fails: one Yes/No box decides.
struct Failure {
  const char* name;
  const char* fault;  // a fault line for the results file; null: no HwSurvey.dll at all
  const char* answer;
  bool launched;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, AsksWhetherToLaunchAnyway) {
  const Failure& c = GetParam();
  InstallFolder folder;
  std::string expected;
  if (c.fault) {
    folder.WriteResults(SampleResults("meets-requirements.results") + "\n" + c.fault + "\n");
    expected = ShownText("STR_DETECT_ERROR", "the survey broke");
  } else {
    folder.Remove("HwSurvey.dll");
    expected = ShownText("STR_HARDWARE_DETECT_INIT_FAILED");
  }
  expected += "\n" + ShownText("STR_ASK_LAUNCH_GAME_ANYWAY");
  folder.WriteScript(std::string(c.answer) + "\n");
  ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  const std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], expected);
  EXPECT_EQ(boxes[0]["buttons"], "YESNO");
  EXPECT_EQ(boxes[0]["answer"], c.answer);
  EXPECT_EQ(boxes[0]["caption"], ShownText("STR_ZRT_TITLE"));
  EXPECT_EQ(folder.HasRecord(), c.launched);
  EXPECT_TRUE(folder.Dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Detection, FailureTest,
    ::testing::Values(Failure{"MissingLibraryNo", nullptr, "NO", false},
                      Failure{"MissingLibraryYes", nullptr, "YES", true},
                      // Before the library called the interpreter: Yes still launches.
                      Failure{"FailedPrepareNo", "!fail Prepare = the survey broke", "NO", false},
                      Failure{"FailedPrepareYes", "!fail Prepare = the survey broke", "YES", true},
                      Failure{"FailedAfterInterpretYes",
                              "!fail RunAfterInterpret = the survey broke", "YES", true}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
