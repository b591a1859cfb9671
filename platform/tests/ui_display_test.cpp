// A real message box on an X display (Xvfb): it appears captioned with the application's
// name, its text is drawn, and Return answers it. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ui_child_process.h"

using zrt::test::ChildProcess;
using namespace std::chrono_literals;

namespace {

const char* kXvfb = "/usr/bin/Xvfb";

// Starts a private Xvfb server for the test and connects to it as a second client, beside the
// program whose boxes are examined. WaitForWindow finds a box by its title and PressReturn answers
// it, both over display_. SetUp can stop early by skipping or failing, and TearDown still runs
// then, so it checks what was really set up.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    char pattern[] = "/tmp/zrt-ui-display-XXXXXX";
    folder_ = mkdtemp(pattern);
    // A display number of this test's own: tests run side by side.
    for (int number = 100 + getpid() % 500;; ++number) {
      // A local X server keeps its socket at this path, so an existing entry means the number is
      // taken. Process 1234 starts at 100 + 234 = 334 and counts up from there.
      if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0) {
        name_ = ":" + std::to_string(number);
        break;
      }
    }
    server_ = std::make_unique<ChildProcess>(
        kXvfb, std::map<std::string, std::string>{},
        std::vector<std::string>{name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!display_ && std::chrono::steady_clock::now() < end) {
      // Fails until the server accepts connections, hence the retries for up to 30 seconds.
      display_ = XOpenDisplay(name_.c_str());
      if (!display_) std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(nullptr, display_) << "Xvfb did not start on " << name_;
  }

  void TearDown() override {
    // The connection closes while the server is still running, because Xlib by default ends the
    // whole process when it finds a connection broken.
    if (display_) XCloseDisplay(display_);
    server_.reset();
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  // The viewable top-level window with this title (other than `other`), waiting for it.
  Window WaitForWindow(const std::string& title, std::chrono::seconds limit, Window other = 0) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      // Looking at the root's direct children is enough: no window manager is started on this
      // server that could put top-level windows inside frames.
      if (XQueryTree(display_, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          // Reset for each child, so the XFree below applies only to a name fetched for this one.
          char* name = nullptr;
          XWindowAttributes attributes{};
          if (children[i] != other && XFetchName(display_, children[i], &name) && name && title == name &&
              XGetWindowAttributes(display_, children[i], &attributes) &&
              attributes.map_state == IsViewable) {
            found = children[i];
          }
          if (name) XFree(name);
        }
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(100ms);
    }
    return 0;
  }

  void PressReturn(Window window) {
    XKeyEvent key{};
    key.type = KeyPress;
    key.display = display_;
    key.window = window;
    key.root = DefaultRootWindow(display_);
    key.same_screen = True;
    // Keycodes depend on the server's keyboard map, so the code is looked up rather than fixed.
    key.keycode = XKeysymToKeycode(display_, XK_Return);
    XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    // Xlib buffers requests. After the last box the test makes no further X call before it waits
    // for the child, so without the flush that key press could stay unsent.
    XFlush(display_);
  }

  std::string folder_, name_;
  std::unique_ptr<ChildProcess> server_;
  Display* display_ = nullptr;
};

TEST_F(DisplayTest, BoxAppearsWithItsTextDrawnAndReturnAnswersIt) {
  const std::string transcript = folder_ + "/transcript.jsonl";
  ChildProcess child(std::string(ZRT_TEST_BIN_DIR) + "/child_ui_app",
                     {{"ZRT_TEST_UI_SCENARIO", "boxes"},
                      {"DISPLAY", name_},
                      {"ZRT_UI_TRANSCRIPT", transcript},
                      {"ZRT_OBJECTS_DIR", folder_}});
  const Window box = WaitForWindow("child_ui_app", 30s);
  ASSERT_NE(0u, box) << child.Errors();

  // Read the box's pixels back once it has been drawn: a light background with dark text.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, box, &attributes);
  EXPECT_GE(attributes.width, 180);
  int dark = 0, light = 0;
  const auto end = std::chrono::steady_clock::now() + 30s;
  // A window can be viewable before its content is painted, so images are taken until one shows
  // dark pixels.
  while (dark == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    XImage* image = XGetImage(display_, box, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) continue;
    dark = light = 0;
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        // The screen is 24 bits deep, with red in the high byte: 0xC0C0C0 gives 192 three times
        // and counts as light. Mid greys, such as the smoothed edges of letters, count as neither.
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        dark += r < 60 && g < 60 && b < 60;
        light += r > 170 && g > 170 && b > 170;
      }
    }
    XDestroyImage(image);
  }
  EXPECT_GT(dark, 30);  // text strokes
  // At least a third of the box must be background: a box of 180 by 90 needs more than 5400 light
  // pixels.
  EXPECT_GT(light, attributes.width * attributes.height / 3);

  // Return presses the default button of each box: OK, Yes, then OK of the renamed box.
  PressReturn(box);
  // Both boxes carry the same title and the first may still be on screen for a moment, so it is
  // excluded by its window id.
  const Window question = WaitForWindow("child_ui_app", 30s, box);
  ASSERT_NE(0u, question);
  PressReturn(question);
  const Window renamed = WaitForWindow("Zerith Launcher", 30s);
  ASSERT_NE(0u, renamed);
  PressReturn(renamed);
  EXPECT_EQ(7, child.Finish(30s));
  // 1 is IDOK and 6 is IDYES, in the order in which the boxes were answered.
  EXPECT_NE(std::string::npos, child.Output().find("answers 1 6 1")) << child.Output();
}

}  // namespace
