// The staged launcher's user interface end to end: without display and script it explains
// how to run and ends; in the terminal front end the end-of-game box is printed and answered
// by typing, and what is typed is seen once (on both builds); on a real X display (Xvfb) the
// box is a window that Return answers.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "InstallFolder.h"
#include "ui_x_display.h"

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
  std::ofstream(folder.File("Hardware.ini")) << "[CONFIG]\r\nDontDisplayErrors=1\r\n";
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

}  // namespace
