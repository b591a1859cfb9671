// The staged launcher with its peers, end to end and unattended: single instance, missing
// pieces, the game's command line and folder, the report of the game's end, and the watchdog.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "LaunchToken.h"
#include "tests/e2e/InstallFolder.h"
#include "win32.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace {

std::string WithSupport(const std::string& key) {
  return ShownText(key) + "\n" + ShownText("STR_CONTACT_SUPPORT");
}

void ExpectOneBox(const InstallFolder& folder, const std::string& text) {
  std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], text);
  EXPECT_EQ(boxes[0]["buttons"], "OK");
  EXPECT_EQ(boxes[0]["caption"], ShownText("STR_ZRT_TITLE"));
}

TEST(LauncherStartUp, SecondLauncherSaysSoStartsNothingAndLeavesBothEvents) {
  for (bool heartbeatSet : {false, true}) {
    InstallFolder folder;
    // The probe plays the running launcher: it holds the name and both events.
    SystemProbe system;
    ASSERT_TRUE(system.HoldMutex("ZRT_Launcher"));
    ASSERT_TRUE(system.HoldEvent("ZRT_Watchdog", heartbeatSet));
    ASSERT_TRUE(system.HoldEvent("ZRT_Watchdog_PAUSE", !heartbeatSet));
    ProgramRun run = folder.RunLauncher("");
    ExpectOneBox(folder, ShownText("STR_ALREADY_RUNNING"));
    EXPECT_FALSE(folder.HasRecord()) << "a game was started";
    EXPECT_EQ(system.IsSet("ZRT_Watchdog"), heartbeatSet);
    EXPECT_EQ(system.IsSet("ZRT_Watchdog_PAUSE"), !heartbeatSet);
    EXPECT_FALSE(system.Exists("ZRT_Game"));
    EXPECT_TRUE(run.ended) << "the launcher did not end";
  }
}

TEST(LauncherStartUp, GameRunningWithoutLauncherIsRefusedAndLeavesNoHandle) {
  InstallFolder folder;
  SystemProbe system;
  int game = folder.StartGame("token=ignore;run=120000");
  ASSERT_TRUE(folder.WaitForRecord(20000));
  for (int i = 0; i < 2000 && !system.Exists("ZRT_Game"); ++i) Sleep(10);
  ASSERT_TRUE(system.Exists("ZRT_Game"));
  folder.ClearRecord();

  ProgramRun run = folder.RunLauncher("");
  ExpectOneBox(folder, ShownText("STR_GAME_ALREADY_RUNNING"));
  EXPECT_FALSE(folder.HasRecord()) << "a second game was started";
  EXPECT_TRUE(run.ended);
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  EXPECT_FALSE(system.Exists("ZRT_Game")) << "a handle of \"ZRT_Game\" outlived its holders";
}

TEST(LauncherStartUp, MissingResourceLibraryShowsTheFixedEnglishBox) {
  InstallFolder folder;
  folder.Remove("ZRTLauncherRes.dll");
  ProgramRun run = folder.RunLauncher("");
  std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Unable to load resource file");
  EXPECT_NE(boxes[0]["caption"], ShownText("STR_ZRT_TITLE"));
  EXPECT_FALSE(folder.HasRecord());
  EXPECT_TRUE(run.ended);
}

TEST(LauncherStartUp, MissingGameShowsTheSystemTextOfFileNotFound) {
  InstallFolder folder;
  folder.Remove("ZRT.exe");
  ProgramRun run = folder.RunLauncher("");
  // The system's own text: Wine's English texts are its own, not those of Windows.
  const std::string reason = SystemProbe().SystemText(ERROR_FILE_NOT_FOUND);
  char expected[2048];
  std::snprintf(expected, sizeof expected, LibraryText("STR_CANNOT_LAUNCH_GAME").c_str(),
                reason.c_str());
  ExpectOneBox(folder, expected);
  EXPECT_NE(reason, "");
  EXPECT_TRUE(run.ended);
  EXPECT_LT(run.milliseconds, 20000);
}

// The splash is up before the first box of start-up: the whole bitmap, centred on the
// screen: the unattended 1024 x 768 one on Linux, the display's under Wine, which always has one.
TEST(LauncherStartUp, SplashShowsTheWholePictureCentredBeforeTheFirstBox) {
  InstallFolder folder;
  folder.Remove("ZRT.exe");
  folder.RunLauncher("");
  std::vector<nlohmann::json> events = folder.Events("");
  ASSERT_EQ(events.size(), 2u);
  const nlohmann::json& splash = events[0];
  EXPECT_EQ(splash["event"], "splash");
  const int width = splash["width"], height = splash["height"];
  EXPECT_GE(width, 400);
  EXPECT_GE(height, 240);
  const std::pair<int, int> screen = SystemProbe().Screen();
  EXPECT_EQ(splash["x"], (screen.first - width) / 2);
  EXPECT_EQ(splash["y"], (screen.second - height) / 2);
  EXPECT_EQ(events[1]["event"], "messagebox");
}

TEST(GameLaunch, GameGetsTheTokenAloneAndTheLauncherFolder) {
  InstallFolder folder;
  ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(folder.HasRecord());
  nlohmann::json record = folder.Record();
  EXPECT_EQ(record["commandLine"], ZRT_LAUNCH_TOKEN);
  // The folder in the form the game sees it: the path itself on Linux, "Z:\tmp\..." under
  // Wine, whose drive Z: is the root folder.
  EXPECT_EQ(record["cwd"], ProgramPath(folder.Path()));
  EXPECT_EQ(record["pausedAtStart"], true) << "supervision must begin paused";
  EXPECT_TRUE(folder.MessageBoxes().empty());
  EXPECT_TRUE(run.ended);
}

struct GameEnd {
  const char* name;
  const char* scenario;
  std::string (*text)();  // the expected box text; null: no box
};

void PrintTo(const GameEnd& end, std::ostream* out) { *out << end.scenario; }

class GameEndTest : public ::testing::TestWithParam<GameEnd> {};

TEST_P(GameEndTest, ReportsTheEndAndEndsAtTheNextTick) {
  const int runMs = 1000;
  InstallFolder folder;
  ProgramRun run = folder.RunLauncher(std::string("run=1000;") + GetParam().scenario);
  ASSERT_TRUE(run.ended) << "the launcher did not end";
  ASSERT_GE(run.recordSeenAt, 0) << "the game did not start";
  std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  if (GetParam().text == nullptr) {
    EXPECT_TRUE(boxes.empty()) << boxes[0].dump();
    // The timer ticks every 2 s: the end comes at the first tick after the game's end.
    double afterGameEnd = run.milliseconds - run.recordSeenAt - runMs;
    EXPECT_LT(afterGameEnd, 4500) << "the launcher lingered after the game's end";
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], GetParam().text());
    EXPECT_EQ(boxes[0]["caption"], ShownText("STR_ZRT_TITLE"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodesAndErrorFiles, GameEndTest,
    ::testing::Values(
        GameEnd{"ExitZero", "exit=0", nullptr},
        GameEnd{"ExitOne", "exit=1", [] { return ShownText("STR_GAME_KILLED"); }},
        GameEnd{"ErrorFile1001", "exit=0;errorfile=e9030000",
                [] { return WithSupport("ZRT_ERROR_NO_DISPLAY_MODE"); }},
        GameEnd{"CrashWithErrorFileZero", "crash;errorfile=00000000", nullptr},
        GameEnd{"CrashWithoutErrorFile", "crash", [] { return WithSupport("STR_GAME_CRASHED"); }},
        // 0x3FF with one byte 0xE9 over its low byte is 1001; read as a whole code it is 233
        GameEnd{"ShortErrorFileOverlaysLowByte", "exit=0x3ff;errorfile=e9",
                [] { return WithSupport("ZRT_ERROR_NO_DISPLAY_MODE"); }}),
    [](const ::testing::TestParamInfo<GameEnd>& info) { return std::string(info.param.name); });

// The two runs below take a minute each, which is the behaviour under test; ctest runs them
// side by side.
TEST(Watchdog, SilentGameIsTerminatedAfterSixtySecondsAndReported) {
  InstallFolder folder;
  ProgramRun run = folder.RunLauncher("heartbeat=none;run=180000", 170000);
  ASSERT_TRUE(run.ended) << "the silent game was not terminated";
  ExpectOneBox(folder, WithSupport("STR_GAME_TIMEOUT"));
  EXPECT_GE(run.milliseconds - run.recordSeenAt, 60000);
}

TEST(Watchdog, PausedGameIsLeftAlone) {
  InstallFolder folder;
  ProgramRun run = folder.RunLauncher("pause=keep;heartbeat=none;run=68000", 170000);
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(folder.MessageBoxes().empty()) << folder.MessageBoxes()[0].dump();
  // The game counts its 68 s from its own start, a little before its record appears; the
  // watchdog would have ended it after about 62 s.
  EXPECT_GE(run.milliseconds - run.recordSeenAt, 66000);
}

}  // namespace
