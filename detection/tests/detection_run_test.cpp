// A whole detection run through DetectionLibrary and the staged HwSurvey.dll, with results
// files as the library's only source and the unattended UI answering boxes and the dialog.
// The unattended UI reads its script once per process, so each test needs a process of its
// own, as ctest runs them.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "detection/DetectionLibrary.h"
#include "detection/tests/InterpreterFixture.h"
#include "hwconfig/HardwareConfig.h"
#include "tests/support/test_helpers.h"

namespace {

namespace fs = std::filesystem;

// A whole "Hardware.ini" of another card, with every section and key a rebuild writes.
void WriteWholeHardwareIni() {
  ConfigText text;
  text.Section("CONFIG");
  text.Key("Version", "1");
  text.Section("VIDEO");
  for (const char* key : {"Description", "Resolutions", "AdapterFormats"}) text.Key(key, "");
  text.Section("CAPS");
  for (const char* key : kCapsKeys) text.Key(key, "0");
  std::ofstream("Hardware.ini", std::ios::binary) << text.Text();
}

class DetectionRunTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The library is found in a system library folder: the current directory is never searched.
    fs::copy_file(fs::path(ZRT_DIST_DIR) / "HwSurvey.dll", folder / "HwSurvey.dll");
    setenv("LD_LIBRARY_PATH", folder.string().c_str(), 1);
    setenv("ZRT_UI_TRANSCRIPT", (folder / "transcript.jsonl").string().c_str(), 1);
    Script("");
  }
  void TearDown() override {
    unsetenv("HWSURVEY_RESULTS");
    unsetenv("LD_LIBRARY_PATH");
    InterpreterTest::TearDown();
  }
  // The UI reads its script once, at the first box or dialog of the process: a test with
  // several runs scripts all their answers at once.
  void Script(const std::string& actions) {
    std::ofstream(folder / "script.txt") << actions;
    setenv("ZRT_UI_SCRIPT", (folder / "script.txt").string().c_str(), 1);
  }
  void Results(const std::string& text) {
    std::ofstream(folder / "results.txt") << text;
    setenv("HWSURVEY_RESULTS", (folder / "results.txt").string().c_str(), 1);
  }
  void Sample(const char* name) {
    setenv("HWSURVEY_RESULTS", (fs::path(HWSURVEY_SAMPLES_DIR) / name).string().c_str(), 1);
  }
  // Load and RunDetection as start-up calls them; the library is released afterwards.
  bool Run() {
    DetectionLibrary library;
    EXPECT_EQ(&library, DetectionLibrary::Current());
    if (!library.Load()) {
      ADD_FAILURE() << "HwSurvey.dll did not load";
      return false;
    }
    return library.RunDetection();
  }
  std::string Transcript() { return FileBytes(folder / "transcript.jsonl"); }
  std::string DetectionDb() { return FileBytes(folder / "Detection.db"); }
};

TEST_F(DetectionRunTest, LoadFailsWithoutTheLibraryOrItsExports) {
  fs::remove(folder / "HwSurvey.dll");
  {
    DetectionLibrary library;
    EXPECT_FALSE(library.Load());
  }
  EXPECT_EQ(nullptr, DetectionLibrary::Current());
  for (const fs::path& impostor : {
           fs::path(ZRT_DIST_DIR) / "ZRTLauncherRes.dll",         // without the two exports
           fs::path(NULL_APPLICATION_DIR) / "HwSurvey.dll"}) {  // makes no application
    SCOPED_TRACE(impostor.string());
    fs::copy_file(impostor, folder / "HwSurvey.dll", fs::copy_options::overwrite_existing);
    DetectionLibrary library;
    EXPECT_FALSE(library.Load());
  }
}

TEST_F(DetectionRunTest, AMachineMeetingEveryRequirementLaunchesWithoutADialog) {
  Sample("meets-requirements.results");
  EXPECT_TRUE(Run());
  EXPECT_EQ(std::string::npos, Transcript().find("\"event\""));
  const std::string db = DetectionDb();
  EXPECT_NE(std::string::npos, db.find("system/cpu/frequency = 2800\r\n"));
  EXPECT_EQ(std::string::npos, db.find("User Errors"));
  EXPECT_EQ(1u, GetPrivateProfileIntA("CONFIG", "Version", 0, "Hardware.ini"));
  EXPECT_NE(std::string::npos, FileBytes(folder / "Detection.log").find("run complete"));
}

TEST_F(DetectionRunTest, ProblemsGoToTheDialogAndToDetectionDb) {
  const struct {
    const char* actions;
    bool launch;
    const char* answer;
  } cases[] = {{"click 1\n", true, "\"answer\":\"IDOK\""},
               {"click 2\n", false, "\"answer\":\"IDCANCEL\""},
               {"", false, "\"scripted\":false"}};  // no line left: closed by Escape
  std::string actions;
  for (const auto& c : cases) actions += c.actions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    SetUp();
    Sample("fails-several.results");
    Script(actions);
    EXPECT_EQ(c.launch, Run());
    const std::string transcript = Transcript();
    EXPECT_NE(std::string::npos, transcript.find("\"template\":139"));
    EXPECT_NE(std::string::npos, transcript.find(c.answer));
    const std::string lines = "cpu speed 733\r\nos Microsoft Windows NT 4.0 Service Pack 6a\r\n";
    const std::string db = DetectionDb();
    EXPECT_NE(std::string::npos,
              db.find("\r\n--------- BEGIN User Errors : -----------\r\n" + lines));
    EXPECT_NE(std::string::npos,
              db.find("video card NVIDIA GeForce2 MX/MX 400\r\n"));
    EXPECT_NE(std::string::npos, db.find("\r\n--------- END User Errors : -----------\r\n"));
    // Written whatever the player answered.
    EXPECT_EQ(1u, GetPrivateProfileIntA("CONFIG", "Version", 0, "Hardware.ini"));
    TearDown();
  }
}

// Interpret on the fake table: "-fail" adds its line, the dialog decides, the file follows.
TEST_F(DetectionRunTest, InterpretShowsTheDialogUnlessTheChoiceSaysNot) {
  const struct {
    const char* commandLine;
    const char* storedChoice;  // "DontDisplayErrors" before the run, or null
    bool dialog, launch;
    const char* userErrors;
  } cases[] = {
      {"ZRTLauncher -fail", nullptr, true, false, "FAILURE MODE\r\n"},
      {"ZRTLauncher", nullptr, false, true, ""},
      {"ZRTLauncher -fail", "1", false, true, "FAILURE MODE\r\n"},
      {"ZRTLauncher -fail -safe", "1", true, false, "FAILURE MODE\r\n"},
  };
  Script("click 2\nclick 2\n");  // No, for the two dialogs
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + (c.storedChoice ? " with the choice" : ""));
    SetUp();
    if (c.storedChoice) {
      WriteWholeHardwareIni();  // a choice counts only in a whole file
      WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", c.storedChoice, "Hardware.ini");
    }
    DetectionLibrary library;
    LauncherInterpreter judge(c.commandLine);
    judge.Interpret(results);
    EXPECT_EQ(c.userErrors, judge.UserErrors());
    EXPECT_EQ(c.launch, library.LaunchPermission());
    EXPECT_EQ(c.dialog, Transcript().find("\"template\":139") != std::string::npos);
    EXPECT_EQ(1u, GetPrivateProfileIntA("CONFIG", "Version", 0, "Hardware.ini"));
    TearDown();
  }
}

TEST_F(DetectionRunTest, YesInTheFailureBoxKeepsADeclineFromTheDialog) {
  std::ifstream sample(fs::path(HWSURVEY_SAMPLES_DIR) / "fails-several.results");
  std::stringstream text;
  text << sample.rdbuf() << "!fail RunAfterInterpret = late failure\n";
  Results(text.str());
  Script("click 2\nYES\n");  // No in the dialog, then Yes in the failure box
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, Transcript().find("detect error late failure"));
}

TEST_F(DetectionRunTest, TheDontDisplayChoiceIsStoredWhenTheFileIsKept) {
  Sample("fails-several.results");
  // First run: Yes. Second: tick the box (its explanation box: OK), then Yes. Third: none.
  Script("click 1\nclick 1002\nOK\nclick 1\n");
  EXPECT_TRUE(Run());  // builds the file: a choice made now would not be stored
  char value[16] = {};
  GetPrivateProfileStringA("CONFIG", "DontDisplayErrors", "absent", value, sizeof value,
                           "Hardware.ini");
  EXPECT_STREQ("absent", value);
  EXPECT_TRUE(Run());
  EXPECT_EQ(1u, GetPrivateProfileIntA("CONFIG", "DontDisplayErrors", 0, "Hardware.ini"));
  EXPECT_TRUE(Run());
  const std::string transcript = Transcript();
  size_t dialogs = 0;
  for (size_t at = 0; (at = transcript.find("\"event\":\"dialog\"", at)) != std::string::npos; ++at) {
    ++dialogs;
  }
  EXPECT_EQ(2u, dialogs);
  EXPECT_NE(std::string::npos, transcript.find("\"dontDisplay\":1"));
}

TEST_F(DetectionRunTest, AFailedDetectionAsksWhetherToLaunchAnyway) {
  const struct {
    const char* fault;
    const char* answer;
    bool launch;
  } cases[] = {
      {"!fail Prepare = survey broke", "YES\n", true},  // Yes launches also before Interpret
      {"!fail Prepare = survey broke", "NO\n", false},
      {"!fail SetLogFile = survey broke", "YES\n", true},
      {"!fail RunAfterInterpret = survey broke", "YES\n", true},
      {"!fail DumpResults = survey broke", "NO\n", false},
  };
  std::string answers;
  for (const auto& c : cases) answers += c.answer;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " / " + c.answer);
    SetUp();
    std::ifstream sample(fs::path(HWSURVEY_SAMPLES_DIR) / "meets-requirements.results");
    std::stringstream text;
    text << sample.rdbuf() << c.fault << "\n";
    Results(text.str());
    Script(answers);
    EXPECT_EQ(c.launch, Run());
    EXPECT_NE(std::string::npos,
              Transcript().find("\"text\":\"detect error survey broke\\nlaunch anyway?\""));
    EXPECT_NE(std::string::npos, Transcript().find("\"buttons\":\"YESNO\""));
    TearDown();
  }
}

// "Detection.db" of an earlier run, longer or shorter, ends as a fresh one would: nothing of
// it is left after the new text, and a dump that fails leaves the file empty.
TEST_F(DetectionRunTest, DetectionDbOfAnEarlierRunIsReplacedWhole) {
  Sample("fails-several.results");
  // Read once by the process: the dialog of each run, then the failure's box.
  Script("click 1\nclick 1\nclick 1\nclick 1\nNO\n");
  Run();
  const std::string fresh = DetectionDb();
  ASSERT_NE(std::string::npos, fresh.find("END User Errors"));
  for (const std::string& old : {std::string(3 * fresh.size(), 's'), std::string("short"),
                                 std::string()}) {
    std::ofstream(folder / "Detection.db", std::ios::binary) << old;
    Run();
    EXPECT_EQ(fresh, DetectionDb()) << old.size() << " bytes before";
  }
  std::ifstream sample(fs::path(HWSURVEY_SAMPLES_DIR) / "meets-requirements.results");
  std::stringstream text;
  text << sample.rdbuf() << "!fail DumpResults = survey broke\n";
  Results(text.str());
  std::ofstream(folder / "Detection.db", std::ios::binary) << fresh;
  EXPECT_FALSE(Run());
  EXPECT_EQ("", DetectionDb());
}

TEST_F(DetectionRunTest, AKeyMissingOutsideTheChecksKeepsHardwareIni) {
  WritePrivateProfileStringA("VIDEO", "Description", "from an earlier run", "Hardware.ini");
  WritePrivateProfileStringA("CONFIG", "Version", "1", "Hardware.ini");
  const std::string before = FileBytes(folder / "Hardware.ini");
  Results("directx/numd3dadapters = 1\n");
  Script("YES\n");
  EXPECT_TRUE(Run());
  EXPECT_NE(std::string::npos,
            Transcript().find("detect error missing directx/d3dadapter/0/vendorid"));
  EXPECT_EQ(before, FileBytes(folder / "Hardware.ini"));
}

TEST_F(DetectionRunTest, EveryLibraryStringGoesBackToTheLibrary) {
  // A second reference keeps the library loaded after DetectionLibrary has let it go.
  const HMODULE survey = LoadLibraryA("HwSurvey.dll");
  ASSERT_NE(nullptr, survey);
  const auto outstanding = reinterpret_cast<long (*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(survey, "HwSurveyOutstandingStrings")));
  ASSERT_NE(nullptr, outstanding);
  Sample("fails-several.results");
  Script("click 1\n");
  Run();
  EXPECT_EQ(0, outstanding());
  FreeLibrary(survey);
}

}  // namespace

namespace {

// A dump of many blocks: every line of it reaches "Detection.db" once, ending in CR LF.
TEST_F(DetectionRunTest, ALargeDumpIsWrittenWholeInCrLfLines) {
  std::ifstream sample(fs::path(HWSURVEY_SAMPLES_DIR) / "meets-requirements.results");
  std::stringstream text;
  text << sample.rdbuf();
  const int extraValues = 20000;  // about 40 bytes each: far more than one write block
  for (int i = 0; i < extraValues; ++i) text << "zz/filler = value " << i << "\n";
  Results(text.str());
  EXPECT_TRUE(Run());
  const std::string db = DetectionDb();
  size_t lines = 0, bareFeeds = 0;
  for (size_t i = 0; i < db.size(); ++i) {
    if (db[i] != '\n') continue;
    ++lines;
    if (i == 0 || db[i - 1] != '\r') ++bareFeeds;
  }
  EXPECT_EQ(0u, bareFeeds);
  EXPECT_EQ(std::string::npos, db.find("\r\r"));
  size_t sampleValues = 0;
  std::istringstream results(text.str());
  for (std::string line; std::getline(results, line);)
    if (!line.empty() && line[0] != '#' && line.find('=') != std::string::npos) ++sampleValues;
  EXPECT_EQ(sampleValues, lines);
  // Sorted last, in index order: the very end of the file.
  const std::string last = "zz/filler = value " + std::to_string(extraValues - 1) + "\r\n";
  ASSERT_GE(db.size(), last.size());
  EXPECT_EQ(last, db.substr(db.size() - last.size()));
}

}  // namespace
