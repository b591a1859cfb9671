// The launch-anyway dialog as a program shows it (the demo), driven unattended: by a script
// file (the answer, m_dontDisplay, the check box's explanatory box, the dialog's transcript)
// and through the terminal front end (what the player is shown and asked, and that no answer
// is ever given for the player).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/linux/tests/ui_child_process.h"
#include "ui/tests/test_support.h"

namespace {

using namespace std::chrono_literals;

const char kWarning[] = "does not answer the dialog";  // both modes say this of an unfit line
const char kReAsk[] =  // after the quoted line, in the terminal
    "\" does not answer the dialog; type click 2, click 1, click 1002, escape or close: ";

std::string Question() {
  return test::EnglishText("STR_UNSUPPORTED_WARNING1") + "\r\n" +
         test::EnglishText("STR_UNSUPPORTED_WARNING2") + "\r\n" +
         test::EnglishText("STR_ASK_LAUNCH_GAME_ANYWAY");
}

std::string ExplanatoryBox() {
  char text[1024];
  std::snprintf(text, sizeof text, test::EnglishText("STR_DONT_DISPLAY_MSG").c_str(),
                "Hardware.ini");
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The demo with three problems, copied with the resource library (libraries are found
// beside the executable only) into a fresh folder, which also holds the transcript and the
// named objects.
struct DemoRun {
  int status = -1;  // the dialog's answer times 10 plus m_dontDisplay
  std::string output;  // the terminal front end's, the stream the player reads
  std::string errors;
  std::vector<nlohmann::json> events;
};

DemoRun RunDemo(const std::string& script, const std::string& typed) {
  const std::string folder = test::FreshFolder("launch-anyway-script");
  std::string scriptSetting = "-";
  if (script != "-") {
    scriptSetting = folder + "/script.txt";
    test::WriteFile(scriptSetting, script);
  }
  const std::string transcript = folder + "/transcript.jsonl";
  const std::string program = folder + "/launch_anyway_demo";
  std::filesystem::copy_file(DEMO_PATH, program);
  std::filesystem::copy_file(std::string(ZRT_DIST_DIR) + "/ZRTLauncherRes.dll",
                             folder + "/ZRTLauncherRes.dll");
  zrt::test::ChildProcess demo(program,
                               {{"ZRT_UI_SCRIPT", scriptSetting},
                                {"ZRT_UI_TRANSCRIPT", transcript},
                                {"ZRT_OBJECTS_DIR", folder}},
                               {"3"});
  demo.Write(typed);
  DemoRun run;
  run.status = demo.Finish(60s);
  run.output = demo.Output();
  run.errors = demo.Errors();
  run.events = test::ReadTranscript(transcript);
  return run;
}

// The transcript of a run: the explanatory boxes it showed, then the dialog with its texts.
void ExpectTranscript(const DemoRun& run, int answer, int dontDisplay, size_t boxes,
                      bool scripted) {
  ASSERT_FALSE(run.events.empty());
  size_t boxesSeen = 0;
  for (size_t i = 0; i + 1 < run.events.size(); ++i) {
    EXPECT_EQ("messagebox", run.events[i]["event"]);
    EXPECT_EQ(ExplanatoryBox(), run.events[i]["text"]);
    EXPECT_EQ("OK", run.events[i]["buttons"]);
    ++boxesSeen;
  }
  EXPECT_EQ(boxes, boxesSeen);

  const nlohmann::json& dialog = run.events.back();  // written when it ends, after its boxes
  EXPECT_EQ("dialog", dialog["event"]);
  EXPECT_EQ(139, dialog["template"]);
  EXPECT_EQ(test::EnglishText("STR_ZRT_TITLE"), dialog["caption"]);
  EXPECT_EQ(550, dialog["width"]);
  EXPECT_EQ(350, dialog["height"]);
  EXPECT_EQ(answer == IDOK ? "IDOK" : "IDCANCEL", dialog["answer"]);
  EXPECT_EQ(dontDisplay, dialog["dontDisplay"]);
  EXPECT_EQ(scripted, dialog["scripted"]);
  const nlohmann::json& controls = dialog["controls"];
  EXPECT_EQ(5u, controls.size());
  EXPECT_EQ(test::EnglishText("STR_NO"), controls["2"]);
  EXPECT_EQ(test::EnglishText("STR_YES"), controls["1"]);
  EXPECT_EQ(test::EnglishText("STR_DONT_DISPLAY"), controls["1002"]);
  EXPECT_EQ(Question(), controls["1004"]);
  const std::string problems = controls["1001"];
  EXPECT_EQ(3, std::count(problems.begin(), problems.end(), '\n'));
  EXPECT_NE(std::string::npos, problems.find("Problem 3: "));
}

// --- script files -----------------------------------------------------------------------------

struct ScriptCase {
  const char* name;
  const char* script;
  int answer;         // DoModal's result
  int dontDisplay;    // m_dontDisplay after it
  size_t boxes;       // explanatory boxes shown
  bool scripted;
  bool warned;        // standard error says that a line did not fit
};

// A line that fits no action ends the dialog as Escape, unscripted, and says so: the rest of
// the script was written for windows that now never open.
const ScriptCase kScripts[] = {
    {"YesAfterTicking", "click 1002\nOK\nclick 1\n", IDOK, 1, 1, true, false},
    {"NoAfterTicking", "click 1002\nOK\nclick 2\n", IDCANCEL, 0, 1, true, false},
    {"EscapeAfterTicking", "click 1002\nOK\nescape\n", IDCANCEL, 0, 1, true, false},
    {"CloseBoxAfterTicking", "click 1002\nOK\nclose\n", IDCANCEL, 0, 1, true, false},
    {"ActionsInAnyLetterCase", "Click 1002\nok\nESCAPE\n", IDCANCEL, 0, 1, true, false},
    {"TickedTwiceShowsTheBoxTwice", "click 1002\nOK\nclick 1002\nclick 1002\nOK\nclick 1\n", IDOK,
     1, 2, true, false},
    {"ClearedAgainBeforeYes", "# ticked, then cleared\nclick 1002\nOK\n\nclick 1002\nclick 1\n",
     IDOK, 0, 1, true, false},
    {"YesUntouched", "click 1\n", IDOK, 0, 0, true, false},
    {"NoScriptLeft", "", IDCANCEL, 0, 0, false, false},
    {"BoxAnswerForTheDialog", "YES\nclick 1\n", IDCANCEL, 0, 0, false, true},
    {"ClickOfAMissingControl", "click 99\nclick 1\n", IDCANCEL, 0, 0, false, true},
    {"ClickWithoutANumber", "click 1x\nclick 1\n", IDCANCEL, 0, 0, false, true},
};

class LaunchAnywayScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(LaunchAnywayScript, GivesTheAnswerTheChoiceAndTheTranscript) {
  const ScriptCase& c = GetParam();
  const DemoRun run = RunDemo(c.script, "");
  EXPECT_EQ(c.answer * 10 + c.dontDisplay, run.status) << run.errors;
  ExpectTranscript(run, c.answer, c.dontDisplay, c.boxes, c.scripted);
  EXPECT_EQ(c.warned, run.errors.find(kWarning) != std::string::npos) << run.errors;
  EXPECT_EQ(std::string::npos, (run.output + run.errors).find("(dialog)"))
      << "a script file prints nothing";
}

INSTANTIATE_TEST_SUITE_P(Scripts, LaunchAnywayScript, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the terminal front end -------------------------------------------------------------------

struct TerminalCase {
  const char* name;
  const char* typed;
  int answer;
  int dontDisplay;
  size_t boxes;
  size_t dialogsShown;  // times the whole dialog was printed
  size_t reAsks;        // lines met with the list of the actions that fit
  const char* lastCheckBox;  // the check box as the last print of the dialog showed it
  bool scripted;
};

const TerminalCase kTerminal[] = {
    {"BoxAnswerReAsksThenNo", "YES\nclick 2\n", IDCANCEL, 0, 0, 1, 1, "[ ]", true},
    {"MissingControlReAsksThenYes", "click 99\nclick 1\n", IDOK, 0, 0, 1, 1, "[ ]", true},
    {"TickShowsTheDialogAgainTicked", "click 1002\nOK\nclick 1\n", IDOK, 1, 1, 2, 0, "[x]", true},
    {"ClearingShowsItAgainCleared", "click 1002\nOK\nclick 1002\nclick 1\n", IDOK, 0, 1, 3, 0,
     "[ ]", true},
    // A click that changes nothing is followed by the prompt alone.
    {"ClickOnTheListAsksAgain", "click 1001\nclick 1\n", IDOK, 0, 0, 1, 0, "[ ]", true},
    {"Escape", "escape\n", IDCANCEL, 0, 0, 1, 0, "[ ]", true},
    {"CloseBox", "close\n", IDCANCEL, 0, 0, 1, 0, "[ ]", true},
    {"InputEndedAfterAWrongLine", "maybe\n", IDCANCEL, 0, 0, 1, 1, "[ ]", false},
};

class LaunchAnywayTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(LaunchAnywayTerminal, ShowsTheDialogAndTakesOnlyAnswersThatFit) {
  const TerminalCase& c = GetParam();
  const DemoRun run = RunDemo("-", c.typed);
  const std::string& shown = run.output;
  EXPECT_EQ(std::string::npos, run.errors.find("(dialog)")) << run.errors;
  EXPECT_EQ(c.answer * 10 + c.dontDisplay, run.status) << shown;
  ExpectTranscript(run, c.answer, c.dontDisplay, c.boxes, c.scripted);

  const std::string heading = "+-- " + test::EnglishText("STR_ZRT_TITLE") + " (dialog) --\n";
  EXPECT_EQ(c.dialogsShown, Count(shown, heading)) << shown;
  EXPECT_EQ(c.reAsks, Count(shown, kReAsk)) << shown;  // the line quoted, then asked again
  // Every wait for a line ends with the list of the actions that fit: once per line typed.
  EXPECT_EQ(Count(c.typed, "\n") - c.boxes + (c.scripted ? 0 : 1),
            Count(shown, "type click 2, click 1, click 1002, escape or close: "))
      << shown;
  EXPECT_NE(std::string::npos, shown.find("| [1004] " + test::EnglishText("STR_UNSUPPORTED_WARNING1")))
      << shown;
  const size_t lastDialog = shown.rfind(heading);
  ASSERT_NE(std::string::npos, lastDialog) << shown;
  EXPECT_NE(std::string::npos,
            shown.find("| [1002] " + std::string(c.lastCheckBox) + " " +
                           test::EnglishText("STR_DONT_DISPLAY") + "\n",
                       lastDialog))
      << shown;
  EXPECT_EQ(c.scripted ? 0u : 1u,
            Count(shown, "escape or close: \n(The input has ended: answered escape.)\n"))
      << shown;
  EXPECT_EQ(c.scripted ? 0u : 1u, Count(shown, "The input has ended")) << shown;
}

INSTANTIATE_TEST_SUITE_P(Typed, LaunchAnywayTerminal, ::testing::ValuesIn(kTerminal),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
