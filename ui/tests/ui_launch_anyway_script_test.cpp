// The launch-anyway dialog as a program shows it (the demo), driven by unattended scripts:
// the answer, m_dontDisplay, the check box's explanatory box, and the dialog's transcript.
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"

namespace {

struct ScriptCase {
  const char* name;
  const char* script;
  int answer;            // DoModal's result
  int dontDisplay;       // m_dontDisplay after it
  size_t boxes;          // explanatory boxes shown
  bool scripted;
};

const ScriptCase kCases[] = {
    {"YesAfterTicking", "click 1002\nOK\nclick 1\n", IDOK, 1, 1, true},
    {"NoAfterTicking", "click 1002\nOK\nclick 2\n", IDCANCEL, 0, 1, true},
    {"EscapeAfterTicking", "click 1002\nOK\nescape\n", IDCANCEL, 0, 1, true},
    {"CloseBoxAfterTicking", "click 1002\nOK\nclose\n", IDCANCEL, 0, 1, true},
    {"TickedTwiceShowsTheBoxTwice", "click 1002\nOK\nclick 1002\nclick 1002\nOK\nclick 1\n", IDOK,
     1, 2, true},
    {"ClearedAgainBeforeYes", "# ticked, then cleared\nclick 1002\nOK\n\nclick 1002\nclick 1\n",
     IDOK, 0, 1, true},
    {"YesUntouched", "click 1\n", IDOK, 0, 0, true},
    {"NoScriptLeft", "", IDCANCEL, 0, 0, false},
    {"LineThatFitsNoDialogAction", "YES\n", IDCANCEL, 0, 0, false},
};

class LaunchAnywayScript : public ::testing::TestWithParam<ScriptCase> {};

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

TEST_P(LaunchAnywayScript, GivesTheAnswerTheChoiceAndTheTranscript) {
  const ScriptCase& c = GetParam();
  const std::string folder = test::FreshFolder("launch-anyway-script");
  test::WriteFile(folder + "/script.txt", c.script);
  test::SetVariable("ZRT_UI_SCRIPT", folder + "/script.txt");
  test::SetVariable("ZRT_UI_TRANSCRIPT", folder + "/transcript.jsonl");
  test::SetVariable("ZRT_OBJECTS_DIR", folder);

  // Run from the install folder, where the texts are.
  const test::ProgramResult run = test::RunProgram(DEMO_PATH, "3", ZRT_DIST_DIR, 60000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(static_cast<DWORD>(c.answer * 10 + c.dontDisplay), run.exitCode);

  const std::vector<nlohmann::json> events = test::ReadTranscript(folder + "/transcript.jsonl");
  ASSERT_FALSE(events.empty());
  size_t boxes = 0;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ("messagebox", events[i]["event"]);
    EXPECT_EQ(ExplanatoryBox(), events[i]["text"]);
    EXPECT_EQ("OK", events[i]["buttons"]);
    ++boxes;
  }
  EXPECT_EQ(c.boxes, boxes);

  const nlohmann::json& dialog = events.back();  // written when it ends, after its boxes
  EXPECT_EQ("dialog", dialog["event"]);
  EXPECT_EQ(139, dialog["template"]);
  EXPECT_EQ(test::EnglishText("STR_ZRT_TITLE"), dialog["caption"]);
  EXPECT_EQ(550, dialog["width"]);
  EXPECT_EQ(350, dialog["height"]);
  EXPECT_EQ(c.answer == IDOK ? "IDOK" : "IDCANCEL", dialog["answer"]);
  EXPECT_EQ(c.dontDisplay, dialog["dontDisplay"]);
  EXPECT_EQ(c.scripted, dialog["scripted"]);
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

INSTANTIATE_TEST_SUITE_P(Scripts, LaunchAnywayScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
