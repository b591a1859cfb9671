// The platform's look where the launcher relies on it, on a real X display (an Xvfb of the
// test's own), read back through a connection of the test's own: the boxes' icons (the
// framework's default for each type), mnemonics and wrapping; the dialog's 3D edges and its
// read-only box in the face colour; and the class cursors that the default WM_SETCURSOR
// processing shows (read with XFixes). Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"
#include "platform/linux/tests/ui_x_cursor.h"
#include "platform/linux/tests/ui_x_display.h"

namespace {

std::unique_ptr<test::XvfbServer> server;

// The test's own connection: the screen's pixels, keys pressed in a box, the pointer moved.
class ScreenReader : public zrt::test::XClient {
 public:
  ScreenReader() : XClient(std::getenv("DISPLAY")) {}

  // The colour of a screen pixel once the program's drawing so far has reached the server.
  COLORREF Pixel(int x, int y) {
    CClientDC(nullptr).GetPixel(0, 0);  // a read over the program's connection waits for it
    XImage* shot = XGetImage(Connection(), DefaultRootWindow(Connection()), x, y, 1, 1,
                             AllPlanes, ZPixmap);
    if (!shot) return CLR_INVALID;
    const unsigned long p = XGetPixel(shot, 0, 0);
    XDestroyImage(shot);
    return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
  }

  // The pixels of a screen rectangle that pass the test.
  int Count(const RECT& r, const std::function<bool(COLORREF)>& test) {
    int count = 0;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) count += test(Pixel(x, y)) ? 1 : 0;
    }
    return count;
  }

  void PressInBox(const std::vector<KeySym>& keys) {
    if (Window box = FindWindow("", 0, "ZrtMessageBox")) {
      for (KeySym key : keys) PressKey(box, key);
    }
  }

  void MovePointer(int x, int y) {
    XWarpPointer(Connection(), None, DefaultRootWindow(Connection()), 0, 0, 0, 0, x, y);
    XFlush(Connection());
  }
};
std::unique_ptr<ScreenReader> screen;

using zrt::test::CursorReader;
using zrt::test::Shape;

RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT ClientOnScreen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  return RECT{corner.x, corner.y, corner.x + r.right, corner.y + r.bottom};
}

// The icons' colours: the warning triangle's yellow, the question mark's blue disc.
bool Yellow(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 180 && GetBValue(c) < 80; }
bool Blue(COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 160; }

// While a box runs its modal loop, a thread timer looks at it once; then the keys are pressed.
// A box that the keys left open gets the fallback keys three seconds later.
struct BoxProbe {
  std::function<void(HWND box)> look;
  std::vector<KeySym> keys;
  std::vector<KeySym> fallback = {XK_Return};
  UINT_PTR timer = 0;
};
BoxProbe* probe = nullptr;

void CALLBACK PressFallback(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (probe) screen->PressInBox(probe->fallback);
}

void CALLBACK LookAtBox(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, probe->timer);
  const HWND box = GetParent(GetFocus());  // the box gives its default button the focus
  UpdateWindow(box);
  if (probe->look) probe->look(box);
  screen->PressInBox(probe->keys);
  probe->timer = SetTimer(nullptr, 0, 3000, &PressFallback);
}

int ShowProbedBox(const std::function<int()>& show, BoxProbe& with) {
  probe = &with;
  with.timer = SetTimer(nullptr, 0, 200, &LookAtBox);
  const int answer = show();
  KillTimer(nullptr, with.timer);
  probe = nullptr;
  return answer;
}

// The application object, whose DoMessageBox AfxMessageBox calls.
CWinApp app("Zerith");

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server->Running()) GTEST_SKIP() << server->Problem();
    ASSERT_TRUE(screen->Open());
  }
};

using BoxIcons = OnScreen;

TEST_F(BoxIcons, AfxMessageBoxGivesEachTypeItsDefaultIconAndMessageBoxOnlyTheOneAskedFor) {
  enum class Icon { Absent, Exclamation, Question };
  struct Case {
    const char* name;
    bool framework;  // AfxMessageBox, else MessageBoxA
    UINT type;
    Icon icon;
    KeySym key;
    int answer;
  };
  const Case cases[] = {
      {"AfxMessageBox MB_OK: exclamation", true, MB_OK, Icon::Exclamation, XK_Return, IDOK},
      {"AfxMessageBox MB_YESNO: question", true, MB_YESNO, Icon::Question, XK_Return, IDYES},
      {"AfxMessageBox with its own icon", true, MB_OK | MB_ICONQUESTION, Icon::Question,
       XK_Return, IDOK},
      {"MessageBoxA without an icon flag: none", false, MB_YESNO, Icon::Absent, XK_Return, IDYES},
      {"MessageBoxA MB_ICONEXCLAMATION", false, MB_YESNO | MB_ICONEXCLAMATION, Icon::Exclamation,
       XK_Return, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int yellow = -1, blue = -1, textLeft = -1;
    RECT client{};
    BoxProbe with;
    with.keys = {c.key};
    with.look = [&](HWND box) {
      client = ClientOnScreen(box);
      // The icon's place: the top left corner, 12 pixels in, 32 pixels square.
      const RECT icon{client.left + 12, client.top + 12, client.left + 44, client.top + 44};
      yellow = screen->Count(icon, Yellow);
      blue = screen->Count(icon, Blue);
      // The text's first column: the leftmost dark pixel of the rows above the buttons.
      for (LONG x = client.left; x < client.left + 80 && textLeft < 0; ++x) {
        for (LONG y = client.top + 12; y < client.top + 40 && textLeft < 0; ++y) {
          const COLORREF p = screen->Pixel(x, y);
          if (GetRValue(p) < 60 && GetGValue(p) < 60 && GetBValue(p) < 60) textLeft = x;
        }
      }
    };
    const char* text = "The hardware detection could not be started.";
    const int answer = ShowProbedBox(
        [&] {
          return c.framework ? AfxMessageBox(text, c.type, 0)
                             : MessageBoxA(nullptr, text, "Zerith", c.type);
        },
        with);
    EXPECT_EQ(c.answer, answer);
    ASSERT_GE(yellow, 0) << "the box was not looked at";
    EXPECT_EQ(c.icon == Icon::Exclamation, yellow > 150) << yellow << " yellow pixels";
    EXPECT_EQ(c.icon == Icon::Question, blue > 300) << blue << " blue pixels";
    if (c.icon == Icon::Absent) {
      EXPECT_LT(textLeft - client.left, 20) << "the text starts at the margin";
    } else {
      // The exclamation mark's own black pixels lie in the icon, left of the text.
      EXPECT_GE(textLeft - client.left, 12) << "the text stands right of the icon";
    }
  }
}

using BoxKeys = OnScreen;

TEST_F(BoxKeys, YAndNAnswerTheYesNoBoxWhereverTheFocusIs) {
  struct Case {
    const char* name;
    std::vector<KeySym> keys;
    std::vector<KeySym> fallback;  // gives the other answer when the keys left the box open
    int answer;
  };
  const Case cases[] = {
      {"Y", {XK_y}, {XK_Tab, XK_Return}, IDYES},
      {"N", {XK_n}, {XK_Return}, IDNO},
      {"Tab to No, then Y", {XK_Tab, XK_y}, {XK_Return}, IDYES},
      {"a letter that is no mnemonic does nothing", {XK_q}, {XK_Tab, XK_Return}, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxProbe with;
    with.keys = c.keys;
    with.fallback = c.fallback;
    const auto show = [] { return MessageBoxA(nullptr, "Start anyway?", "Zerith", MB_YESNO); };
    EXPECT_EQ(c.answer, ShowProbedBox(show, with));
  }
}

TEST_F(BoxKeys, TheMnemonicIsUnderlined) {
  // The No button drawn as "&No" and as "No": they differ in one row under the N alone.
  int changed = 0, rows = 0;
  BoxProbe with;
  with.keys = {XK_Return};
  with.look = [&](HWND box) {
    const HWND no = GetDlgItem(box, IDNO);
    const RECT r = ScreenRectOf(no);
    std::vector<COLORREF> underlined, plain;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) underlined.push_back(screen->Pixel(x, y));
    }
    SetWindowTextA(no, "No");
    UpdateWindow(box);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) plain.push_back(screen->Pixel(x, y));
    }
    const LONG width = r.right - r.left;
    std::vector<bool> rowChanged(static_cast<size_t>(r.bottom - r.top), false);
    for (size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == underlined[i]) continue;
      ++changed;
      rowChanged[i / static_cast<size_t>(width)] = true;
    }
    for (bool row : rowChanged) rows += row ? 1 : 0;
  };
  ShowProbedBox([] { return MessageBoxA(nullptr, "Start anyway?", "Zerith", MB_YESNO); }, with);
  EXPECT_EQ(1, rows) << "one row";
  EXPECT_GE(changed, 5) << "as wide as the N";
  EXPECT_LE(changed, 12);
}

using BoxWrapping = OnScreen;

TEST_F(BoxWrapping, TheTickBoxWrapsItsSentenceNarrowerThanTheDialog) {
  std::string text = test::EnglishText("STR_DONT_DISPLAY_MSG");
  text.replace(text.find("%s"), 2, "Hardware.ini");
  RECT window{}, client{};
  BoxProbe with;
  with.keys = {XK_Return};
  with.look = [&](HWND box) {
    window = ScreenRectOf(box);
    client = ClientOnScreen(box);
  };
  EXPECT_EQ(IDOK, ShowProbedBox([&] { return AfxMessageBox(text.c_str(), MB_OK, 0); }, with));
  // Icon, margins and a wrapping width of about 310 pixels: far narrower than the 550-pixel
  // dialog it stands on; the sentence takes three lines or more (13 pixels each).
  EXPECT_LE(window.right - window.left, 12 + 32 + 12 + 312 + 12 + 2 * 3);
  EXPECT_GE(window.right - window.left, 250);
  EXPECT_GE(client.bottom - client.top, 12 + 3 * 13 + 14 + 23 + 12);
}

// The launch-anyway dialog as shown, looked at once it is on the screen, then ended.
class ShownDialog : public test::DialogOnScreen {
 public:
  std::function<void(ShownDialog&)> whileShown;

 protected:
  void Shown() override {
    UpdateWindow();
    if (whileShown) whileShown(*this);
    EndDialog(IDCANCEL);
  }
};

using DialogLook = OnScreen;

TEST_F(DialogLook, BordersAreSunkenEdgesAndTheReadOnlyBoxShowsTheFace) {
  struct Seen {
    COLORREF outerTop, innerTop, outerBottom, innerBottom, inside;
  };
  Seen errorBox{}, question{};
  ShownDialog dialog;
  dialog.whileShown = [&](ShownDialog& self) {
    auto look = [&](int id) {
      const RECT r = ScreenRectOf(self.GetDlgItem(id)->m_hWnd);
      const LONG x = (r.left + r.right) / 2;
      return Seen{screen->Pixel(x, r.top), screen->Pixel(x, r.top + 1),
                  screen->Pixel(x, r.bottom - 1), screen->Pixel(x, r.bottom - 2),
                  screen->Pixel(r.left + 6, r.bottom - 6)};
    };
    errorBox = look(IDC_ERROR_TEXT);
    question = look(IDC_QUESTION);
  };
  dialog.DoModal();
  for (const Seen* seen : {&errorBox, &question}) {
    SCOPED_TRACE(seen == &errorBox ? "error box 1001" : "question label 1004");
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), seen->outerTop);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), seen->innerTop);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), seen->outerBottom);
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), seen->innerBottom);
  }
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), errorBox.inside) << "read-only: the dialog's face";
  EXPECT_EQ(RGB(255, 255, 255), question.inside) << "the label's own white background";
}

using ClassCursors = OnScreen;

TEST_F(ClassCursors, ThePointerShowsTheClassCursorOfTheWindowItIsIn) {
  CursorReader cursors;
  if (!cursors.Usable(screen->Connection())) GTEST_SKIP() << "XFixes is not available";
  struct Step {
    const char* name;
    int id;  // the control the pointer goes to; 0: the dialog's face beside the check box
    Shape shape;
  };
  const Step steps[] = {
      {"over the error box: the edit box's I-beam", IDC_ERROR_TEXT, Shape::IBeam},
      {"over the dialog's face: the dialog's arrow", 0, Shape::Arrow},
      {"over the error box again", IDC_ERROR_TEXT, Shape::IBeam},
      {"over the Yes button: the button's arrow", IDOK, Shape::Arrow},
  };
  std::vector<Shape> shown;
  ShownDialog dialog;
  dialog.whileShown = [&](ShownDialog& self) {
    for (const Step& step : steps) {
      RECT r{};
      if (step.id) {
        r = ScreenRectOf(self.GetDlgItem(step.id)->m_hWnd);
      } else {
        const RECT check = ScreenRectOf(self.GetDlgItem(IDC_DONT_DISPLAY)->m_hWnd);
        r = RECT{check.right + 20, check.top, check.right + 30, check.bottom};
      }
      screen->MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      Shape seen = Shape::Unknown;
      test::PumpUntil(
          [&] { return (seen = cursors.ShapeShown(screen->Connection())) == step.shape; }, 5000);
      shown.push_back(seen);
    }
  };
  dialog.DoModal();
  ASSERT_EQ(std::size(steps), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(steps[i].shape, shown[i]) << steps[i].name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string folder = test::FreshFolder("platform-look");
  test::SetVariable("ZRT_UI_SCRIPT", "");
  test::SetVariable("ZRT_OBJECTS_DIR", folder);
  // Listing the tests (as the build does to discover them) needs no display.
  if (!::testing::GTEST_FLAG(list_tests)) {
    server = std::make_unique<test::XvfbServer>();
    screen = std::make_unique<ScreenReader>();
  }
  const int result = RUN_ALL_TESTS();
  screen.reset();
  server.reset();
  return result;
}
