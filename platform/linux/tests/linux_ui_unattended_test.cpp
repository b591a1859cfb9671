// The program's entry point and message boxes in unattended mode, seen from outside: the
// script answers, the transcript records, the terminal front end prints and reads, a box of a
// second thread is answered through the main thread, and a program without display and
// script says so and ends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui_child_process.h"

using zrt::test::ChildProcess;
using namespace std::chrono_literals;

namespace {

const std::string kApp = std::string(ZRT_TEST_BIN_DIR) + "/child_ui_app";

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zrt-ui-test-XXXXXX";
    folder_ = mkdtemp(pattern);
    transcript_ = folder_ + "/transcript.jsonl";
    script_ = folder_ + "/script.txt";
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  void WriteScript(const std::string& text) { std::ofstream(script_) << text; }

  std::vector<nlohmann::json> Transcript() const {
    std::vector<nlohmann::json> events;
    std::ifstream file(transcript_);
    for (std::string line; std::getline(file, line);) events.push_back(nlohmann::json::parse(line));
    return events;
  }

  std::map<std::string, std::string> Environment(const std::string& scenario,
                                                 const std::string& script) const {
    return {{"ZRT_TEST_UI_SCENARIO", scenario},
            {"ZRT_UI_SCRIPT", script},
            {"ZRT_UI_TRANSCRIPT", transcript_},
            {"ZRT_OBJECTS_DIR", folder_}};
  }

  std::string folder_, transcript_, script_;
};

struct ScriptCase {
  const char* script;
  const char* answers;        // as the program prints them
  bool scripted[3];
  const char* stderrHint;     // expected on standard error, or ""
};

TEST_F(UnattendedTest, ScriptAnswersBoxesInOrderAndTranscriptRecordsThem) {
  const ScriptCase cases[] = {
      {"OK\n# a comment\n\n  YES  \nOK\n", "answers 1 6 1", {true, true, true}, ""},
      {"OK\nNO\n", "answers 1 7 1", {true, true, false}, ""},
      {"", "answers 1 7 1", {false, false, false}, ""},
      {"YES\nOK\n", "answers 1 7 1", {false, false, false}, "line 1, \"YES\""},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    std::remove(transcript_.c_str());
    WriteScript(c.script);
    ChildProcess child(kApp, Environment("boxes", script_));
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(7, child.Finish(30s));
    EXPECT_NE(std::string::npos, child.Output().find(c.answers)) << child.Output();
    EXPECT_NE(std::string::npos, child.Errors().find(c.stderrHint)) << child.Errors();

    const auto events = Transcript();
    ASSERT_EQ(3u, events.size());
    const char* buttons[] = {"OK", "YESNO", "OK"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ("messagebox", events[i]["event"]);
      EXPECT_EQ(buttons[i], events[i]["buttons"]);
      EXPECT_EQ(c.scripted[i], events[i]["scripted"]);
    }
    // Texts exactly as shown: quotes, tab, line feed, backslash, and 0x80 as the euro sign.
    EXPECT_EQ("Line \"one\"\n\tLine two \\ \u20ac", events[0]["text"]);
    EXPECT_EQ("child_ui_app", events[0]["caption"]);  // the default application name
    EXPECT_EQ("Zerith Launcher", events[2]["caption"]);  // after free + _strdup
  }
}

TEST_F(UnattendedTest, UnreadableScriptAnswersUnscriptedAndSaysWhy) {
  // A script file over 1 MiB is no script: its answers (OK, YES, OK) are not taken.
  WriteScript("OK\nYES\nOK\n" + std::string(1024 * 1024, '#') + "\n");
  const struct {
    std::string script;
    const char* reason;
  } cases[] = {
      {folder_ + "/missing-script", "cannot be read"},
      {script_, "cannot be read (it is larger than 1048576 bytes)"},
  };
  for (const auto& c : cases) {
    ChildProcess child(kApp, Environment("boxes", c.script));
    EXPECT_EQ(7, child.Finish(30s));
    EXPECT_NE(std::string::npos, child.Output().find("answers 1 7 1")) << c.script;
    EXPECT_NE(std::string::npos, child.Errors().find(c.reason)) << child.Errors();
  }
}

TEST_F(UnattendedTest, AnOverlongTerminalLineIsCutAndAskedAgain) {
  ChildProcess child(kApp, Environment("boxes", "-"));
  child.Write(std::string(100000, 'x') + "\nOK\nyes\nOK\n");
  EXPECT_EQ(7, child.Finish(30s));
  EXPECT_NE(std::string::npos, child.Output().find("answers 1 6 1")) << child.Output();
  EXPECT_NE(std::string::npos, child.Output().find("does not answer the box")) << child.Output();
  EXPECT_EQ(std::string::npos, child.Output().find(std::string(4097, 'x')))
      << "more of the line was kept than a line holds";
}

// The boxes go to standard output, the stream the player reads; standard error stays for
// warnings, so a player who silences it still sees what is asked.
TEST_F(UnattendedTest, TerminalFrontEndPrintsTheBoxAndReadsTheAnswer) {
  ChildProcess child(kApp, Environment("boxes", "-"));
  child.Write("OK\nmaybe\nyes\nOK\n");
  EXPECT_EQ(7, child.Finish(30s));
  const std::string& shown = child.Output();
  EXPECT_NE(std::string::npos, shown.find("answers 1 6 1")) << shown;
  EXPECT_NE(std::string::npos, shown.find("+-- child_ui_app --\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find("| Line \"one\"\n|")) << shown;
  EXPECT_NE(std::string::npos, shown.find("Start anyway?\n+-- type YES or NO: ")) << shown;
  EXPECT_NE(std::string::npos,
            shown.find("type YES or NO: \"maybe\" does not answer the box; type YES or NO: "))
      << shown;
  EXPECT_EQ(std::string::npos, child.Errors().find("+--")) << child.Errors();
}

TEST_F(UnattendedTest, TerminalFrontEndSaysUnderEachWindowThatTheInputEndedAndItsAnswer) {
  ChildProcess child(kApp, Environment("boxes", "-"));
  child.Write("OK\n");
  EXPECT_EQ(7, child.Finish(30s));
  const std::string& shown = child.Output();
  EXPECT_NE(std::string::npos, shown.find("answers 1 7 1")) << shown;
  const std::string yesNoEnded = "+-- type YES or NO: \n(The input has ended: answered NO.)\n";
  const std::string okEnded = "+-- type OK: \n(The input has ended: answered OK.)\n";
  const size_t second = shown.find(yesNoEnded);
  ASSERT_NE(std::string::npos, second) << shown;
  EXPECT_NE(std::string::npos, shown.find(okEnded, second)) << "the third box too: " << shown;
  EXPECT_EQ(shown.rfind("The input has ended"), shown.find(okEnded) + okEnded.find("The input"))
      << "said once for each box that found no line: " << shown;
  EXPECT_LT(shown.find("Start anyway?"), second) << "said when the second box found no line";
  const auto events = Transcript();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(true, events[0]["scripted"]);
  EXPECT_EQ(false, events[1]["scripted"]);
  EXPECT_EQ(false, events[2]["scripted"]);
}

TEST_F(UnattendedTest, ModalLoopOfABoxPassesTimerTicksThroughPreTranslateMessage) {
  ChildProcess child(kApp, Environment("tick-in-box", "-"));
  ASSERT_TRUE(child.WaitForOutput("type YES or NO: ", 30s)) << child.Output();
  // Ticks that come after the box was printed ran while the box waited for its answer.
  ASSERT_TRUE(child.WaitForOutput("type YES or NO: tick\n", 30s)) << child.Output();
  child.Write("YES\n");
  EXPECT_EQ(7, child.Finish(30s));
  EXPECT_NE(std::string::npos, child.Output().find("answer 6")) << child.Output();
}

TEST_F(UnattendedTest, BoxOfASecondThreadIsAnsweredThroughTheMainThread) {
  WriteScript("YES\n");
  ChildProcess child(kApp, Environment("thread-box", script_));
  EXPECT_EQ(7, child.Finish(30s));
  EXPECT_NE(std::string::npos, child.Output().find("thread answer 6")) << child.Output();
  const auto events = Transcript();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ("Asked by a second thread", events[0]["text"]);
  EXPECT_EQ(true, events[0]["scripted"]);
}

TEST_F(UnattendedTest, FailedInitInstanceDestroysTheMainWindowAndEndsWithExitInstance) {
  ChildProcess child(kApp, Environment("main-window", script_));
  EXPECT_EQ(7, child.Finish(30s));
  EXPECT_NE(std::string::npos, child.Output().find("main window none")) << child.Output();
}

TEST_F(UnattendedTest, WithoutDisplayOrScriptTheProgramExplainsAndEndsNonZero) {
  ChildProcess child(kApp, {{"ZRT_TEST_UI_SCENARIO", "boxes"}, {"ZRT_OBJECTS_DIR", folder_}});
  const int status = child.Finish(30s);
  EXPECT_NE(0, status);
  EXPECT_NE(-1, status);  // ended by itself, not by a signal or the time limit
  EXPECT_NE(std::string::npos, child.Errors().find("no display")) << child.Errors();
  EXPECT_NE(std::string::npos, child.Errors().find("ZRT_UI_SCRIPT=-")) << child.Errors();
  EXPECT_EQ(std::string::npos, child.Output().find("init"));  // before InitInstance
}

}  // namespace
