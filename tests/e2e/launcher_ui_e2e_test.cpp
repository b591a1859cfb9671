// The staged launcher's user interface end to end: without display and script it explains
// how to run and ends; in the terminal front end the end-of-game box is printed and answered
// by typing, and what is typed is seen once (on both builds); on a real X display (Xvfb) the
// box is a window that Return answers. The toolkit (FLTK, X11) is in the process only when it
// shows windows on a display.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/tests/ui_x_display.h"
#include "tests/e2e/InstallFolder.h"

using zrt::test::ChildProcess;
using zrt::test::XDisplay;
using namespace std::chrono_literals;

namespace {

// The launcher of the folder, with a game that plays for a moment and ends with exit code 1,
// which the launcher reports with the "STR_GAME_KILLED" box. The player has turned the
// launch-anyway dialog off ("DontDisplayErrors"), so whatever this machine lacks, the game
// is launched without a dialog: the boxes are what these tests are about.
// Under Wine the launcher is started through wine, on the display its session was set up with.
ChildProcess StartLauncher(const InstallFolder& folder,
                           std::map<std::string, std::string> variables,
                           ChildProcess::Input input = ChildProcess::Input::Pipe) {
  std::ofstream(folder.File("Hardware.ini")) << WholeHardwareIni("DontDisplayErrors=1\r\n");
  variables["ZRT_GAME_SCENARIO"] = "run=300;exit=1";
  variables["ZRT_GAME_RECORD"] = ProgramPath(folder.File("record.json"));
  if (!UnderWine()) return ChildProcess(folder.File("ZRTLauncher"), variables, {}, input);
  const char* display = std::getenv("DISPLAY");
  if (display) variables.emplace("DISPLAY", display);
  return ChildProcess("/usr/bin/env", variables, {"wine", folder.File(LauncherName())}, input);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The files mapped into the running process, one a line, from /proc/<pid>/maps.
std::string MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {});
}

const char* const kToolkitFiles[] = {"zrt_display.so", "libfltk", "libX11", "libxcb"};

TEST(LauncherUserInterface, WithoutWindowsOnADisplayNoToolkitLibraryIsMapped) {
  std::unique_ptr<XDisplay> display;
  if (XDisplay::Available()) {
    display = std::make_unique<XDisplay>();
    ASSERT_TRUE(display->Open()) << "Xvfb did not start on " << display->Name();
  }
  // No display at all; and a display that the terminal front end leaves unused.
  const std::map<std::string, std::string> cases[] = {
      {{"ZRT_UI_SCRIPT", "-"}},
      {{"ZRT_UI_SCRIPT", "-"}, {"DISPLAY", display ? display->Name() : ":99"}},
  };
  for (const auto& variables : cases) {
    InstallFolder folder;
    ChildProcess launcher = StartLauncher(folder, variables);
    // The box of the game's end: the whole start-up and the game are behind the launcher.
    ASSERT_TRUE(launcher.WaitForOutput("type OK: ", 60s)) << launcher.Output();
    const std::string maps = MappedFiles(launcher.Pid());
    ASSERT_NE(std::string::npos, maps.find("ZRTLauncher")) << maps;
    for (const char* file : kToolkitFiles)
      EXPECT_EQ(std::string::npos, maps.find(file)) << file << " with " << variables.size();
    launcher.Write("OK\n");
    EXPECT_EQ(0, launcher.Finish(60s)) << launcher.Errors();
  }
}

TEST(LauncherUserInterface, WithoutDisplayOrScriptItExplainsAndEndsWithoutStartingTheGame) {
  InstallFolder folder;
  ChildProcess launcher = StartLauncher(folder, {});
  const int status = launcher.Finish(60s);
  EXPECT_NE(0, status);
  EXPECT_NE(-1, status);
  EXPECT_NE(std::string::npos, launcher.Errors().find("no display")) << launcher.Errors();
  EXPECT_NE(std::string::npos, launcher.Errors().find("ZRT_UI_SCRIPT=-")) << launcher.Errors();
  EXPECT_FALSE(std::ifstream(folder.File("record.json")).good());  // the game never ran
}

TEST(LauncherUserInterface, TerminalFrontEndPrintsTheEndOfGameBoxAndReadsTheAnswer) {
  InstallFolder folder;
  ChildProcess launcher = StartLauncher(folder, {{"ZRT_UI_SCRIPT", "-"}});
  ASSERT_TRUE(launcher.WaitForOutput("type OK: ", 60s)) << launcher.Output();
  EXPECT_NE(std::string::npos, launcher.Output().find("| " + LibraryText("STR_GAME_KILLED")))
      << launcher.Output();
  EXPECT_NE(std::string::npos, launcher.Output().find("+-- " + LibraryText("STR_ZRT_TITLE")));
  launcher.Write("OK\n");
  EXPECT_EQ(0, launcher.Finish(60s)) << launcher.Errors();
}

// A player who pipes the output (`| tee log`) still sees each answer typed, once: echoed by
// the terminal it is typed into, or, where that echo is not in the output (Wine's console),
// written into the output by the launcher.
TEST(LauncherUserInterface, TypedAnswersAreSeenOnceWithTheOutputPiped) {
  InstallFolder folder;
  ChildProcess launcher =
      StartLauncher(folder, {{"ZRT_UI_SCRIPT", "-"}}, ChildProcess::Input::Terminal);
  // Wine's console drops what is typed before the program reads: type after it has begun to.
  const auto type = [&](const std::string& line) {
    if (UnderWine()) ASSERT_TRUE(launcher.WaitForRawTerminal(60s)) << launcher.Output();
    launcher.Write(line + "\r");  // Enter, as a terminal sends it
  };
  ASSERT_TRUE(launcher.WaitForOutput("+-- type OK: ", 60s))
      << launcher.Output() << launcher.Errors();
  type("Maybe");
  ASSERT_TRUE(launcher.WaitForOutput("\"Maybe\" does not answer the box; type OK: ", 60s))
      << launcher.Output();
  type("oK");
  EXPECT_EQ(0, launcher.Finish(60s)) << launcher.Output() << launcher.Errors();
  const std::string seen = launcher.Output() + launcher.Typed();
  EXPECT_EQ(2u, Count(seen, "Maybe")) << "as typed, and quoted by the question: " << seen;
  EXPECT_EQ(1u, Count(seen, "oK")) << seen;
}

TEST(LauncherUserInterface, OnADisplayTheEndOfGameBoxIsAWindowThatReturnAnswers) {
  if (!XDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  InstallFolder folder;
  XDisplay display;
  ASSERT_TRUE(display.Open()) << "Xvfb did not start on " << display.Name();
  const std::string transcript = folder.File("transcript.jsonl");
  ChildProcess launcher =
      StartLauncher(folder, {{"DISPLAY", display.Name()}, {"ZRT_UI_TRANSCRIPT", transcript}});
  // The game's own window may carry the same title: the box is told by its window class.
  const Window box = display.WaitForWindow(LibraryText("STR_ZRT_TITLE"), 60s, 0, "ZrtMessageBox");
  ASSERT_NE(0u, box) << launcher.Errors();
  EXPECT_GT(display.WaitForText(box, 30s).dark, 30);
  // The toolkit's module, from the launcher's own folder and from nowhere else.
  const std::string maps = MappedFiles(launcher.Pid());
  EXPECT_NE(std::string::npos, maps.find(folder.File("zrt_display.so"))) << maps;
  EXPECT_EQ(std::string::npos, maps.find(std::string(ZRT_DIST_DIR) + "/zrt_display.so")) << maps;
  display.PressKey(box, XK_Return);
  EXPECT_EQ(0, launcher.Finish(60s)) << launcher.Errors();

  // The splash comes first; the box is the first message box of the run.
  std::ifstream file(transcript);
  nlohmann::json event = nlohmann::json::object();
  for (std::string line; std::getline(file, line) && event.value("event", "") != "messagebox";)
    event = nlohmann::json::parse(line);
  ASSERT_EQ("messagebox", event.value("event", ""));
  EXPECT_EQ(LibraryText("STR_GAME_KILLED"), event["text"]);
  EXPECT_EQ("OK", event["answer"]);
}

TEST(LauncherUserInterface, OnADisplayTheSplashIsShownWhileTheDetectionWaitsForItsResults) {
  if (!XDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  InstallFolder folder;
  XDisplay display;
  ASSERT_TRUE(display.Open()) << "Xvfb did not start on " << display.Name();
  // The detection library reads its results from a pipe that stays empty until the splash
  // has been seen: a detection as slow as the test likes.
  const std::string results = folder.File("results.fifo");
  ASSERT_EQ(0, mkfifo(results.c_str(), 0600));
  ChildProcess launcher =
      StartLauncher(folder, {{"DISPLAY", display.Name()}, {"HWSURVEY_RESULTS", results}});
  const Window splash = display.WaitForWindow(LibraryText("STR_ZRT_TITLE"), 60s);
  ASSERT_NE(0u, splash) << launcher.Errors();
  EXPECT_GT(display.WaitForText(splash, 30s).dark, 1000);  // the picture: a night sky
  EXPECT_FALSE(std::ifstream(folder.File("record.json")).good());  // no game yet

  int pipe = -1;  // the library opens the pipe once it reads its results
  for (int tries = 0; tries < 600 && pipe < 0; ++tries) {
    pipe = open(results.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(pipe, 0) << "the detection never read its results";
  const std::string text = SampleResults("meets-requirements.results");
  EXPECT_EQ(static_cast<ssize_t>(text.size()), write(pipe, text.data(), text.size()));
  close(pipe);
  const Window box = display.WaitForWindow(LibraryText("STR_ZRT_TITLE"), 60s, 0, "ZrtMessageBox");
  ASSERT_NE(0u, box) << launcher.Errors();
  EXPECT_TRUE(std::ifstream(folder.File("record.json")).good());  // the game has run
  display.PressKey(box, XK_Return);
  EXPECT_EQ(0, launcher.Finish(60s)) << launcher.Errors();
}

}  // namespace
