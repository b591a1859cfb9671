// Message boxes on a real X display (an Xvfb of the test's own) beside the launch-anyway
// dialog: the same font, colours and buttons as the dialog, laid out as the system lays out a
// box, and the system's keyboard rules. The screen is read back through a connection of the
// test's own. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/linux/tests/ui_x_display.h"
#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"

namespace {

// A part of the screen as it is shown.
struct Image {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Image& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
};

// The test's own connection to the display, which reads the screen back.
class ScreenReader : public zrt::test::XClient {
 public:
  ScreenReader() : XClient(std::getenv("DISPLAY")) {}

  // The screen in the rectangle, once the program's drawing so far has reached the server.
  Image Read(const RECT& r) {
    CClientDC(nullptr).GetPixel(0, 0);  // a read over the program's connection waits for it
    Image image;
    image.width = r.right - r.left;
    image.height = r.bottom - r.top;
    Display* display = Connection();
    XImage* shot = XGetImage(display, DefaultRootWindow(display), r.left, r.top, image.width,
                             image.height, AllPlanes, ZPixmap);
    if (!shot) return Image{};
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.pixels.push_back(RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF));
      }
    }
    XDestroyImage(shot);
    return image;
  }

  // Presses and releases each key in the shown message box, in order.
  void PressInBox(const std::vector<KeySym>& keys) {
    if (Window box = FindWindow("", 0, "ZrtMessageBox")) {
      for (KeySym key : keys) PressKey(box, key);
    }
  }
};

std::unique_ptr<ScreenReader> screen;

// The window's client area on the screen: what a bare X server shows of a framed window.
RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  return RECT{corner.x, corner.y, corner.x + r.right, corner.y + r.bottom};
}

RECT Inset(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The colour most pixels have: a control's face.
COLORREF CommonColour(const Image& image) {
  std::map<COLORREF, int> counts;
  for (COLORREF c : image.pixels) ++counts[c];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// What is drawn on the face: the smallest part of the image holding every pixel of another
// colour (a label's ink with its anti-aliasing), empty when there is none.
Image Ink(const Image& image, COLORREF face) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == face) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  Image ink;
  if (right < 0) return ink;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) ink.pixels.push_back(image.At(x, y));
  }
  return ink;
}

// A push button as seen: its face, the colour of its edge, and its label's ink inside the
// frame and the focus rectangle.
struct ButtonLook {
  COLORREF face = 0, edge = 0;
  Image label;
};
ButtonLook LookOf(HWND button) {
  const RECT r = ScreenRectOf(button);
  const Image whole = screen->Read(r);
  ButtonLook look;
  look.face = CommonColour(whole);
  look.edge = whole.At(0, whole.height / 2);
  look.label = Ink(screen->Read(Inset(r, 5)), look.face);
  return look;
}

// The dialog's look, read while it is shown.
struct DialogLook {
  COLORREF face = 0;
  ButtonLook yes, no;
  Image checkLabel;  // the check box's text, right of its square
};

class LookedAtDialog : public test::DialogOnScreen {
 public:
  DialogLook look;
  std::function<void(DlgLaunchAnyway&)> whileShown;

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = DialogOnScreen::OnInitDialog();
    // The texts as the player reads them (this test loads no text table), with the box's
    // mnemonics, which both underline.
    m_yesButton.SetWindowText(("&" + test::EnglishText("STR_YES")).c_str());
    m_noButton.SetWindowText(("&" + test::EnglishText("STR_NO")).c_str());
    m_dontDisplayCheck.SetWindowText(test::EnglishText("STR_DONT_DISPLAY").c_str());
    return result;
  }
  void Shown() override {
    UpdateWindow();
    look.face = screen->Read(Inset(ScreenRectOf(m_hWnd), 1)).At(0, 0);
    look.yes = LookOf(m_yesButton.m_hWnd);
    look.no = LookOf(m_noButton.m_hWnd);
    RECT check = ScreenRectOf(m_dontDisplayCheck.m_hWnd);
    check.left += 15;
    look.checkLabel = Ink(screen->Read(check), look.face);
    if (whileShown) whileShown(*this);
    EndDialog(IDCANCEL);
  }
};

// While a box runs its modal loop, a thread timer looks at it once: then the keys are pressed.
struct BoxProbe {
  std::function<void(HWND box)> look;
  std::vector<KeySym> keys;
  UINT_PTR timer = 0;
};
BoxProbe* probe = nullptr;

void CALLBACK LookAtBox(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, probe->timer);
  const HWND box = GetParent(GetFocus());  // the box gives its default button the focus
  if (probe->look) probe->look(box);
  screen->PressInBox(probe->keys);
}

int ShowProbedBox(const std::string& text, UINT type, BoxProbe& with) {
  probe = &with;
  with.timer = SetTimer(nullptr, 0, 200, &LookAtBox);
  const int answer = MessageBoxA(nullptr, text.c_str(), "Zerith", type);
  probe = nullptr;
  return answer;
}

class MessageBoxOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Display().Running()) GTEST_SKIP() << test::Display().Problem();
    ASSERT_TRUE(screen->Open());
  }
};

TEST_F(MessageBoxOnScreen, LooksLikeTheDialogItStandsBeside) {
  struct BoxLook {
    RECT window{}, outer{}, yes{}, no{};
    COLORREF face = 0;
    ButtonLook yesLook, noLook;
    Image text;
    HWND focus = nullptr, yesButton = nullptr;
  } box;
  const std::string text = test::EnglishText("STR_DONT_DISPLAY");
  int answer = 0;
  LookedAtDialog dialog;
  dialog.whileShown = [&](DlgLaunchAnyway&) {
    BoxProbe with;
    with.keys = {XK_Return};
    with.look = [&](HWND window) {
      box.window = ScreenRectOf(window);
      GetWindowRect(window, &box.outer);
      box.yesButton = GetDlgItem(window, IDYES);
      box.focus = GetFocus();
      box.yes = ScreenRectOf(GetDlgItem(window, IDYES));
      box.no = ScreenRectOf(GetDlgItem(window, IDNO));
      box.face = screen->Read(Inset(box.window, 1)).At(0, 0);
      box.yesLook = LookOf(GetDlgItem(window, IDYES));
      box.noLook = LookOf(GetDlgItem(window, IDNO));
      box.text = Ink(screen->Read(RECT{box.window.left, box.window.top, box.window.right,
                                       box.yes.top - 1}),
                     box.face);
    };
    answer = ShowProbedBox(text, MB_YESNO, with);
  };
  dialog.DoModal();
  const DialogLook& shown = dialog.look;
  ASSERT_NE(nullptr, box.yesButton) << "the box was not looked at";

  // Colours, buttons and font as the dialog's.
  EXPECT_EQ(shown.face, box.face);
  EXPECT_EQ(shown.face, box.yesLook.face);
  EXPECT_EQ(shown.face, box.noLook.face);
  EXPECT_EQ(shown.yes.face, box.yesLook.face);
  const std::multiset<COLORREF> dialogEdges{shown.yes.edge, shown.no.edge};
  EXPECT_EQ(dialogEdges, (std::multiset<COLORREF>{box.yesLook.edge, box.noLook.edge}))
      << "one button marked as the default, one plain, in the dialog's colours";
  EXPECT_NE(box.yesLook.edge, box.noLook.edge);
  ASSERT_GT(shown.yes.label.width, 0);
  EXPECT_TRUE(shown.yes.label == box.yesLook.label) << "the same label, and nothing beside it";
  EXPECT_TRUE(shown.no.label == box.noLook.label);
  ASSERT_GT(shown.checkLabel.width, 0);
  EXPECT_TRUE(shown.checkLabel == box.text) << "the text in the dialog's font and colour";

  // Laid out as a box: the whole window, frame and caption included, centred on the screen,
  // the buttons centred in a row below the text, the default button first and the focus;
  // Return presses it.
  const SIZE size{box.window.right - box.window.left, box.window.bottom - box.window.top};
  EXPECT_NEAR(1024, box.outer.left + box.outer.right, 1);
  EXPECT_NEAR(768, box.outer.top + box.outer.bottom, 1);
  EXPECT_NEAR(box.window.left + box.window.right, box.yes.left + box.no.right, 1);
  EXPECT_EQ(box.yes.top, box.no.top);
  EXPECT_LT(box.yes.right, box.no.left);
  EXPECT_GT(box.yes.top, box.window.top + box.text.height);
  EXPECT_LT(box.text.width, size.cx);
  EXPECT_EQ(box.yesButton, box.focus);
  EXPECT_EQ(IDYES, answer);
}

TEST_F(MessageBoxOnScreen, LongTextsWrapWithinTheScreen) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "The hardware detection failed on this machine. ";
  RECT window{};
  BoxProbe with;
  with.keys = {XK_Return};
  with.look = [&](HWND box) { window = ScreenRectOf(box); };
  EXPECT_EQ(IDOK, ShowProbedBox(text, MB_OK, with));
  EXPECT_LE(window.right - window.left, 1024 * 5 / 8) << "wrapped at five eighths of the screen";
  EXPECT_GT(window.bottom - window.top, 100) << "in several lines";
  EXPECT_NEAR(1024, window.left + window.right, 1);
}

TEST_F(MessageBoxOnScreen, KeysAnswerAsOnTheSystemsBoxes) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<KeySym> keys;
    int answer;
  };
  const Case cases[] = {
      {"OK box, Return", MB_OK, {XK_Return}, IDOK},
      {"OK box, Escape", MB_OK, {XK_Escape}, IDOK},
      {"Yes/No box, Return presses the default Yes", MB_YESNO, {XK_Return}, IDYES},
      {"Yes/No box, Tab moves to No", MB_YESNO, {XK_Tab, XK_Return}, IDNO},
      {"Yes/No box, Tab twice comes back to Yes", MB_YESNO, {XK_Tab, XK_Tab, XK_Return}, IDYES},
      {"Yes/No box, Escape does nothing", MB_YESNO, {XK_Escape, XK_Return}, IDYES},
      {"Yes/No box, space presses the focused button", MB_YESNO, {XK_space}, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxProbe with;
    with.keys = c.keys;
    EXPECT_EQ(c.answer, ShowProbedBox("Start anyway?", c.type, with));
  }
}

// As in the dialog, the push button that has the focus carries the default frame: Tab in a
// Yes/No box moves the frame to No with the focus, and Return presses No.
TEST_F(MessageBoxOnScreen, TheDefaultFrameFollowsTheFocusedButton) {
  COLORREF yesEdge = 0, noEdge = 0;
  BoxProbe with;
  with.look = [&](HWND box) {
    screen->PressInBox({XK_Tab});
    const HWND no = GetDlgItem(box, IDNO);
    for (int i = 0; i < 300 && GetFocus() != no; ++i) {  // the box's own loop is waiting
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(box, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      Sleep(10);
    }
    ASSERT_EQ(no, GetFocus()) << "Tab did not reach the box";
    UpdateWindow(box);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    yesEdge = LookOf(GetDlgItem(box, IDYES)).edge;
    noEdge = LookOf(no).edge;
  };
  with.keys = {XK_Return};
  EXPECT_EQ(IDNO, ShowProbedBox("Start anyway?", MB_YESNO, with));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), noEdge) << "No has the focus and the default frame";
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), yesEdge) << "Yes gave the frame up";
}

}  // namespace

int main(int argc, char** argv) {
  return test::RunOnDisplay(
      argc, argv, "message-box-look", [] { screen = std::make_unique<ScreenReader>(); },
      [] { screen.reset(); });
}
