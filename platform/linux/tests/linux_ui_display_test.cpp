// A real message box on an X display (Xvfb): it appears captioned with the application's
// name, its text is drawn, and Return answers it. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <string>

#include "ui_x_display.h"

using zrt::test::ChildProcess;
using zrt::test::XDisplay;
using namespace std::chrono_literals;

namespace {

TEST(DisplayTest, BoxAppearsWithItsTextDrawnAndReturnAnswersIt) {
  if (!XDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  char pattern[] = "/tmp/zrt-ui-display-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  XDisplay display;
  ASSERT_TRUE(display.Open()) << "Xvfb did not start on " << display.Name();
  ChildProcess child(std::string(ZRT_TEST_BIN_DIR) + "/child_ui_app",
                     {{"ZRT_TEST_UI_SCENARIO", "boxes"},
                      {"DISPLAY", display.Name()},
                      {"ZRT_OBJECTS_DIR", folder}});
  const Window box = display.WaitForWindow("child_ui_app", 30s, 0, "ZrtMessageBox");
  ASSERT_NE(0u, box) << child.Errors();

  // Read the box's pixels back once it has been drawn: a light background with dark text.
  EXPECT_GE(display.Width(box), 180);
  const zrt::test::PixelCount pixels = display.WaitForText(box, 30s);
  EXPECT_GT(pixels.dark, 30);  // text strokes
  EXPECT_GT(pixels.light, pixels.total / 3);

  // Return presses the default button of each box: OK, Yes, then OK of the renamed box.
  display.PressKey(box, XK_Return);
  const Window question = display.WaitForWindow("child_ui_app", 30s, box);
  ASSERT_NE(0u, question);
  display.PressKey(question, XK_Return);
  const Window renamed = display.WaitForWindow("Zerith Launcher", 30s);
  ASSERT_NE(0u, renamed);
  display.PressKey(renamed, XK_Return);
  EXPECT_EQ(7, child.Finish(30s));
  EXPECT_NE(std::string::npos, child.Output().find("answers 1 6 1")) << child.Output();
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
