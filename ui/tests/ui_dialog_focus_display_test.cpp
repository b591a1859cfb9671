// The launch-anyway dialog's keyboard and its problem list on a real X display (an Xvfb of
// the test's own): keys go in as X key events, pixels are read back from the screen and the
// clipboard is read by another program. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <filesystem>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"

namespace {

// Runs the dialog's messages as the launcher's message loop does, the dialog keys through
// IsDialogMessage, until done() or the time-out.
bool PumpDialog(HWND dialog, const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  const DWORD end = GetTickCount() + timeoutMs;
  while (GetTickCount() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

// Key presses into the X window of a top-level window, found by its title.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (display_) XCloseDisplay(display_);
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  struct Stroke {
    KeySym symbol;
    unsigned modifiers;
  };

  void Press(HWND topLevel, KeySym symbol, unsigned modifiers = 0) {
    Type(topLevel, {{symbol, modifiers}});
  }

  // The keys go out together, as keys typed ahead of a program that is busy.
  void Type(HWND topLevel, const std::vector<Stroke>& strokes) {
    const Window window = Find(topLevel);
    ASSERT_NE(0u, window) << "no X window for the dialog";
    for (const Stroke& stroke : strokes) Send(window, stroke);
    XFlush(display_);
  }

  // A key typed on the keyboard: it goes to the window that has the X input focus (with the
  // focus on the root, to the top-level window under the pointer).
  void PressAtFocus(KeySym symbol) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot) {
      Window root = 0, child = 0;
      int x, y, childX, childY;
      unsigned mask;
      XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &childX,
                    &childY, &mask);
      focus = child;
    }
    ASSERT_NE(0u, focus) << "no window has the keyboard";
    Send(focus, {symbol, 0});
    XFlush(display_);
  }

  // Gives the X input focus to the window and waits until the server has done so.
  void FocusWindow(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // A window of another program that has the keyboard until the dialog takes it; destroyed
  // with the object.
  class ForeignWindow {
   public:
    explicit ForeignWindow(Keyboard& keyboard) : display_(keyboard.display_) {
      window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0,
                                    0xFFFFFF);
      XSelectInput(display_, window_, KeyPressMask | ExposureMask);
      XMapWindow(display_, window_);
      XSync(display_, False);
    }
    ~ForeignWindow() {
      XDestroyWindow(display_, window_);
      XSync(display_, False);
    }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;
    Window Id() const { return window_; }

   private:
    Display* display_;
    Window window_;
  };

  Window WindowOf(HWND topLevel) { return Find(topLevel); }

 private:
  void Send(Window window, const Stroke& stroke) {
    XKeyEvent key{};
    key.display = display_;
    key.window = window;
    key.root = DefaultRootWindow(display_);
    key.same_screen = True;
    key.state = stroke.modifiers;
    key.keycode = XKeysymToKeycode(display_, stroke.symbol);
    key.type = KeyPress;
    XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
  }

  Window Find(HWND topLevel) {
    char title[256] = {};
    GetWindowTextA(topLevel, title, sizeof title);
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes{};
      if (XFetchName(display_, children[i], &name) && name && std::string(name) == title &&
          XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

  Display* display_;
};

bool IsDark(COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; }

// The dialog on the screen, handing its shown self to the test's steps; the steps end it
// (or let a key end it).
class DialogUnderTest : public test::DialogOnScreen {
 public:
  explicit DialogUnderTest(std::function<void(DialogUnderTest&)> steps) : m_steps(std::move(steps)) {}

  // Repaints the control and waits until check() holds for its pixels.
  bool Shows(CWnd& control, const std::function<bool(CClientDC&, const CRect&)>& check) {
    return PumpDialog(m_hWnd, [&] {
      control.RedrawWindow();
      CClientDC dc(&control);
      CRect client;
      control.GetClientRect(&client);
      return check(dc, client);
    });
  }

  void Press(KeySym symbol, unsigned modifiers = 0) { m_keyboard.Press(m_hWnd, symbol, modifiers); }
  void Type(const std::vector<Keyboard::Stroke>& strokes) { m_keyboard.Type(m_hWnd, strokes); }

 protected:
  void Shown() override {
    // Wait until the dialog is painted on the screen.
    Shows(m_noButton, [](CClientDC& dc, const CRect&) { return dc.GetPixel(1, 1) != CLR_INVALID; });
    m_steps(*this);
    if (IsWindowVisible()) EndDialog(IDABORT);
  }

 private:
  std::function<void(DialogUnderTest&)> m_steps;
  Keyboard m_keyboard;
};

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Display().Running()) GTEST_SKIP() << test::Display().Problem();
  }
};

// --- the keyboard from the first key ---------------------------------------------------------

// The dialog that, as soon as it is shown, is sent one key from the keyboard, and then waits
// (its pump going) until the key has answered it.
class FirstKeyDialog : public test::DialogOnScreen {
 public:
  explicit FirstKeyDialog(Keyboard& keyboard) : m_keyboard(keyboard) {}

 protected:
  void Shown() override {
    m_keyboard.PressAtFocus(XK_Escape);
    if (!PumpDialog(m_hWnd, [&] { return !IsWindowVisible(); }, 3000)) EndDialog(IDABORT);
  }

 private:
  Keyboard& m_keyboard;
};

// The launcher's splash stays on the screen under the dialog; a player's terminal is another
// program's window. Whichever had the keyboard, the shown dialog takes the first key.
TEST_F(OnScreen, TheFirstKeyTypedAtTheShownDialogAnswersIt) {
  enum class Before { ThisProgramsWindow, AnotherProgramsWindow };
  for (const Before before : {Before::ThisProgramsWindow, Before::AnotherProgramsWindow}) {
    SCOPED_TRACE(before == Before::ThisProgramsWindow ? "after a window of this program"
                                                      : "after another program's window");
    Keyboard keyboard;
    CWnd splash;
    std::unique_ptr<Keyboard::ForeignWindow> foreign;
    if (before == Before::ThisProgramsWindow) {
      ASSERT_TRUE(splash.CreateEx(0, AfxRegisterWndClass(0), "Earlier window",
                                  WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
      keyboard.FocusWindow(keyboard.WindowOf(splash.m_hWnd));
    } else {
      foreign = std::make_unique<Keyboard::ForeignWindow>(keyboard);
      keyboard.FocusWindow(foreign->Id());
    }
    test::PumpUntil([] { return false; }, 100);  // the toolkit learns where the focus is
    FirstKeyDialog dialog(keyboard);
    dialog.m_errorText = "Problem 1\r\n";
    EXPECT_EQ(IDCANCEL, dialog.DoModal()) << "the Escape key did not reach the dialog";
    if (splash.m_hWnd) splash.DestroyWindow();
  }
}

// Keys typed faster than the dialog takes them go, each, to the control that has the focus
// when the dialog takes the key: the Tab and Shift+Tab keys before them move it first.
TEST_F(OnScreen, KeysTypedAheadGoToTheFocusThatTheKeysBeforeThemMoved) {
  using Strokes = std::vector<Keyboard::Stroke>;
  struct Case {
    const char* name;
    Strokes strokes;
    int answer;
  };
  const Case cases[] = {
      {"Tab, Space: from No to Yes", {{XK_Tab, 0}, {XK_space, 0}}, IDOK},
      {"Shift+Tab three times, Space: round to Yes",
       {{XK_Tab, ShiftMask}, {XK_Tab, ShiftMask}, {XK_Tab, ShiftMask}, {XK_space, 0}},
       IDOK},
      {"Tab, Shift+Tab, Tab, Space: each Tab with its own Shift",
       {{XK_Tab, 0}, {XK_Tab, ShiftMask}, {XK_Tab, 0}, {XK_space, 0}},
       IDOK},
      {"Tab four times, Space: round to No",
       {{XK_Tab, 0}, {XK_Tab, 0}, {XK_Tab, 0}, {XK_Tab, 0}, {XK_space, 0}},
       IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogUnderTest dialog([&](DialogUnderTest& d) {
      d.Type(c.strokes);
      PumpDialog(d.m_hWnd, [&] { return !d.IsWindowVisible(); }, 3000);
    });
    dialog.m_errorText = "Problem 1\r\n";
    EXPECT_EQ(c.answer, dialog.DoModal());
  }
}

// The check box's own box takes the focus while it is up and gives it back when it goes: the
// keys after it reach the check box again (Space clears it) and then the dialog (Return).
TEST_F(OnScreen, TheFocusComesBackToTheCheckBoxAfterItsBox) {
  DialogUnderTest dialog([&](DialogUnderTest& d) {
    d.Type({{XK_Tab, 0}, {XK_Tab, 0}, {XK_Tab, 0}, {XK_space, 0},  // No, Yes, list, check box
            {XK_Return, 0},                                     // the box's OK
            {XK_space, 0}, {XK_Return, 0}});                    // clear it, answer Yes
    PumpDialog(d.m_hWnd, [&] { return !d.IsWindowVisible(); }, 5000);
  });
  dialog.m_errorText = "Problem 1\r\n";
  EXPECT_EQ(IDOK, dialog.DoModal()) << "a key after the box went nowhere";
  EXPECT_EQ(0, dialog.m_dontDisplay) << "Space after the box did not reach the check box";
}

// --- focus and the default frame --------------------------------------------------------------

// What a push button shows: the default frame (its edge in the highlight colour) and the
// dotted focus rectangle three pixels inside it.
bool ShowsDefaultFrame(CClientDC& dc, const CRect& client) {
  return dc.GetPixel(0, client.Height() / 2) == GetSysColor(COLOR_HIGHLIGHT);
}
bool ShowsFocusDots(CClientDC& dc, const CRect&) { return IsDark(dc.GetPixel(3, 3)); }
// The check box's focus rectangle runs down the column just left of its text.
bool CheckBoxShowsFocus(CClientDC& dc, const CRect& client) {
  for (int y = 0; y < client.Height(); ++y) {
    if (IsDark(dc.GetPixel(13 + 4 - 2, y))) return true;
  }
  return false;
}
bool EditShowsSelection(CClientDC& dc, const CRect& client) {
  for (int y = 2; y < client.Height() - 2; y += 2) {
    for (int x = 4; x < 60; ++x) {
      if (dc.GetPixel(x, y) == GetSysColor(COLOR_HIGHLIGHT)) return true;
    }
  }
  return false;
}

TEST_F(OnScreen, TabAndShiftTabMoveTheFocusRectangleAndTheDefaultFrameFollowsAFocusedPushButton) {
  struct Step {
    KeySym key;
    unsigned modifiers;
    int focused;       // the control with the focus afterwards
    int framed;        // the push button with the default frame afterwards
  };
  const Step steps[] = {
      {0, 0, IDCANCEL, IDCANCEL},             // the dialog opens with the focus on No
      {XK_Tab, 0, IDOK, IDOK},
      {XK_Tab, 0, IDC_ERROR_TEXT, IDOK},      // not a push button: Yes, the default, again
      {XK_Tab, 0, IDC_DONT_DISPLAY, IDOK},
      {XK_Tab, 0, IDCANCEL, IDCANCEL},        // round to the first tab stop
      {XK_Tab, ShiftMask, IDC_DONT_DISPLAY, IDOK},
      {XK_Tab, ShiftMask, IDC_ERROR_TEXT, IDOK},
      {XK_Tab, ShiftMask, IDOK, IDOK},
      {XK_Tab, ShiftMask, IDCANCEL, IDCANCEL},
  };
  DialogUnderTest dialog([&](DialogUnderTest& d) {
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (step.key) d.Press(step.key, step.modifiers);
      CWnd* focus = d.GetDlgItem(step.focused);
      ASSERT_TRUE(PumpDialog(d.m_hWnd, [&] { return CWnd::GetFocus() == focus; }));
      for (CButton* button : {&d.m_yesButton, &d.m_noButton}) {
        const bool framed = button->GetDlgCtrlID() == step.framed;
        const bool focused = button->GetDlgCtrlID() == step.focused;
        EXPECT_TRUE(d.Shows(*button, [&](CClientDC& dc, const CRect& client) {
          return ShowsDefaultFrame(dc, client) == framed && ShowsFocusDots(dc, client) == focused;
        })) << "button " << button->GetDlgCtrlID();
      }
      const bool checkFocused = step.focused == IDC_DONT_DISPLAY;
      EXPECT_TRUE(d.Shows(d.m_dontDisplayCheck, [&](CClientDC& dc, const CRect& client) {
        return CheckBoxShowsFocus(dc, client) == checkFocused;
      }));
      if (step.focused == IDC_ERROR_TEXT) {
        EXPECT_TRUE(d.Shows(d.m_errorBox, EditShowsSelection)) << "Tab selects the whole list";
      }
    }
    d.EndDialog(IDABORT);
  });
  dialog.m_errorText = "Problem 1\r\nProblem 2\r\n";
  EXPECT_EQ(IDABORT, dialog.DoModal());
}

TEST_F(OnScreen, ReturnPressesTheButtonThatShowsTheDefaultFrame) {
  struct Case {
    int tabs;
    int framed;   // and so the answer
  };
  for (const Case& c : {Case{0, IDCANCEL}, Case{1, IDOK}, Case{2, IDOK}, Case{3, IDOK}}) {
    SCOPED_TRACE("tabs " + std::to_string(c.tabs));
    DialogUnderTest dialog([&](DialogUnderTest& d) {
      for (int i = 0; i < c.tabs; ++i) d.Press(XK_Tab);
      CButton& framed = c.framed == IDOK ? d.m_yesButton : d.m_noButton;
      CButton& other = c.framed == IDOK ? d.m_noButton : d.m_yesButton;
      ASSERT_TRUE(d.Shows(framed, ShowsDefaultFrame));
      ASSERT_TRUE(d.Shows(other, [](CClientDC& dc, const CRect& client) {
        return !ShowsDefaultFrame(dc, client);
      }));
      d.Press(XK_Return);
      PumpDialog(d.m_hWnd, [&] { return !d.IsWindowVisible(); });
    });
    dialog.m_errorText = "Problem 1\r\n";
    EXPECT_EQ(c.framed, dialog.DoModal());
  }
}

TEST_F(OnScreen, ATickedCheckBoxShowsATickNotAFilledSquare) {
  DialogUnderTest dialog([](DialogUnderTest& d) {
    d.m_dontDisplayCheck.SetCheck(BST_CHECKED);
    // The box is 13 pixels, centred; the tick's left arm starts two rows down in its
    // first column, its right arm ends at the top of its last column.
    EXPECT_TRUE(d.Shows(d.m_dontDisplayCheck, [](CClientDC& dc, const CRect& client) {
      const int top = (client.Height() - 13) / 2 + 3;
      return IsDark(dc.GetPixel(3, top + 2)) && !IsDark(dc.GetPixel(3, top)) &&
             IsDark(dc.GetPixel(9, top)) && !IsDark(dc.GetPixel(9, top + 5)) &&
             !IsDark(dc.GetPixel(3, top + 6));
    }));
    d.m_dontDisplayCheck.SetCheck(BST_UNCHECKED);
    EXPECT_TRUE(d.Shows(d.m_dontDisplayCheck, [](CClientDC& dc, const CRect& client) {
      const int top = (client.Height() - 13) / 2 + 3;
      return !IsDark(dc.GetPixel(3, top + 2)) && !IsDark(dc.GetPixel(9, top));
    }));
  });
  EXPECT_EQ(IDABORT, dialog.DoModal());
}

// --- the problem list -------------------------------------------------------------------------

std::string LongList(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Problem " + std::to_string(i) + " of the gjpq list\r\n";
  return text;
}

// Focuses the list as the player does, by Tab from No, past Yes.
void FocusList(DialogUnderTest& d) {
  d.Press(XK_Tab);
  d.Press(XK_Tab);
  ASSERT_TRUE(PumpDialog(d.m_hWnd, [&] { return CWnd::GetFocus() == &d.m_errorBox; }));
}

// Runs a program with the pump going (the clipboard's owner is this process, which must
// answer the program's request); its standard output goes to the file.
bool RunPumping(HWND dialog, const std::string& command, const std::string& output) {
  std::string line = "/bin/sh -c \"" + command + " > '" + output + "'\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA("/bin/sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  const bool ended = PumpDialog(dialog, [&] {
    return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
  });
  DWORD code = 1;
  if (!ended) TerminateProcess(info.hProcess, 1);
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return ended && code == 0;
}

TEST_F(OnScreen, CtrlAThenCtrlCPutsTheWholeListOnTheClipboard) {
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
  const std::string list = LongList(12);
  const std::string output = test::FreshFolder("clipboard") + "/pasted.txt";
  DialogUnderTest dialog([&](DialogUnderTest& d) {
    FocusList(d);
    d.Press(XK_Right);  // the selection that Tab made is gone
    d.Press(XK_a, ControlMask);
    d.Press(XK_c, ControlMask);
    ASSERT_TRUE(PumpDialog(d.m_hWnd, [&] {
      DWORD from = 1, to = 0;
      d.m_errorBox.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                               reinterpret_cast<LPARAM>(&to));
      return from == 0 && to == list.size();
    }));
    PumpDialog(d.m_hWnd, [] { return false; }, 300);  // the copy is made
    ASSERT_TRUE(RunPumping(d.m_hWnd, "xclip -o -selection clipboard", output));
  });
  dialog.m_errorText = list;
  dialog.DoModal();
  std::string expected = list;  // X programs take LF line ends
  for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
  EXPECT_EQ(expected, FileBytes(output));
}

// Rows of the list's text area that hold ink, as runs (top, bottom exclusive).
std::vector<std::pair<int, int>> TextRows(CWnd& edit) {
  CClientDC dc(&edit);
  CRect client;
  edit.GetClientRect(&client);
  std::vector<std::pair<int, int>> rows;
  bool inRun = false;
  for (int y = 1; y < client.Height() - 1; ++y) {  // inside the border
    bool ink = false;
    // From the sixth column: the caret, a line's full height, stands in the fourth.
    for (int x = 5; x < 160 && !ink; ++x) ink = IsDark(dc.GetPixel(x, y));
    if (ink && !inRun) rows.push_back({y, y + 1});
    if (ink) rows.back().second = y + 1;
    inRun = ink;
  }
  return rows;
}

TEST_F(OnScreen, KeysScrollTheListAndItsLastLineIsWholeAtTheEnd) {
  const int lines = 40;
  DialogUnderTest dialog([&](DialogUnderTest& d) {
    FocusList(d);
    CEdit& list = d.m_errorBox;
    const int count = list.GetLineCount();
    ASSERT_EQ(lines + 1, count) << "the forty lines and the empty one after the last CR LF";
    d.Press(XK_Home, ControlMask);  // the caret to the start, the selection that Tab made gone
    ASSERT_TRUE(d.Shows(list, [&](CClientDC&, const CRect&) { return TextRows(list).size() > 2; }));
    const std::vector<std::pair<int, int>> top = TextRows(list);
    const int visible = static_cast<int>(top.size());
    const int lineHeight = top[0].second - top[0].first;
    struct Move {
      KeySym key;
      unsigned modifiers;
      int firstLine;
    };
    const Move moves[] = {{XK_End, ControlMask, count - visible},
                          {XK_Prior, 0, count - 2 * visible},
                          {XK_Home, ControlMask, 0},
                          {XK_Next, 0, visible},
                          {XK_Up, 0, visible - 1}};
    for (const Move& move : moves) {
      SCOPED_TRACE("key " + std::to_string(move.key));
      d.Press(move.key, move.modifiers);
      EXPECT_TRUE(PumpDialog(d.m_hWnd, [&] { return list.GetFirstVisibleLine() == move.firstLine; }))
          << list.GetFirstVisibleLine();
    }
    d.Press(XK_End, ControlMask);
    ASSERT_TRUE(PumpDialog(d.m_hWnd, [&] { return list.GetFirstVisibleLine() == count - visible; }));
    ASSERT_TRUE(d.Shows(list, [&](CClientDC&, const CRect&) {
      return TextRows(list).size() == static_cast<size_t>(visible) - 1;  // the empty last line
    }));
    // Every line shown, the last included, is as tall as the first one at the top was.
    for (const auto& row : TextRows(list)) EXPECT_EQ(lineHeight, row.second - row.first);
    for (const auto& row : top) EXPECT_EQ(lineHeight, row.second - row.first);
  });
  dialog.m_errorText = LongList(lines);
  dialog.DoModal();
}

}  // namespace

int main(int argc, char** argv) { return test::RunOnDisplay(argc, argv, "dialog-focus"); }
