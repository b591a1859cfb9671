// The launch-anyway dialog in unattended mode, in this process: the controls of template 139,
// the size and layout after initialisation, the sizing rule, and the label's links with a fake
// desktop handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <map>

#include "app/SplashWnd.h"
#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"

namespace {

// main fills both paths before the tests run, so the tests can use them but static initialisers
// could not. The fake shell given to the launcher writes to shellLog, one line for each target it
// is asked to open.
std::string folder;
std::string shellLog;

struct ControlSeen {
  int id;
  DWORD style;
  DWORD exStyle;
  CRect rect;  // dialog client coordinates
  std::string text;
};

// The dialog with hooks: what it looked like before and after initialisation, and a test
// body that runs once it is initialised, before the script ends it.
class ProbeDialog : public DlgLaunchAnyway {
 public:
  // Filled in the order of the id list in Controls, which the template test relies on when it
  // compares by index.
  std::vector<ControlSeen> before;
  CRect windowBefore, windowAfter;
  std::map<int, CRect> after;
  // Stored by value, because a header belongs to its sender and need not outlive the notification.
  std::vector<NMHDR> notifications;
  // Runs inside OnInitDialog while the windows exist. Test bodies store what they see in locals
  // that outlive DoModal and assert on them afterwards.
  std::function<void(ProbeDialog&)> whenInitialised;

  std::vector<ControlSeen> Controls() {
    std::vector<ControlSeen> seen;
    for (int id : {IDCANCEL, IDOK, IDC_ERROR_TEXT, IDC_DONT_DISPLAY, IDC_QUESTION}) {
      CWnd* control = GetDlgItem(id);
      if (!control) continue;
      CRect rect;
      control->GetWindowRect(&rect);
      POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
      ScreenToClient(&corners[0]);
      ScreenToClient(&corners[1]);
      char text[256] = "";
      control->GetWindowText(text, sizeof text);
      seen.push_back({id, control->GetStyle(), control->GetExStyle(),
                      CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y), text});
    }
    return seen;
  }

 protected:
  // The order matters: the first snapshot must precede the base class, which exchanges the texts
  // and moves the controls, and the second must follow it. The test body comes last and so works
  // on a finished dialog.
  BOOL OnInitDialog() override {
    before = Controls();
    GetWindowRect(&windowBefore);
    const BOOL focusFirst = DlgLaunchAnyway::OnInitDialog();
    GetWindowRect(&windowAfter);
    for (const ControlSeen& control : Controls()) after[control.id] = control.rect;
    if (whenInitialised) whenInitialised(*this);
    // The base class's answer is passed on unchanged, so the probe does not alter which control
    // gets the focus.
    return focusFirst;
  }

  afx_msg void OnLabelNotify(NMHDR* header, LRESULT*) { notifications.push_back(*header); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDialog, DlgLaunchAnyway)
  ON_NOTIFY(0x8200, IDC_QUESTION, &ProbeDialog::OnLabelNotify)
END_MESSAGE_MAP()

// The platform's frame of a captioned dialog with a modal frame: 3 pixels on each side, and a
// caption of 19 above.
const int kFrameWidth = 2 * 3, kFrameHeight = 19 + 2 * 3;

// Dialog units to pixels with the dialog font's base units, 6 x 13.
CRect FromDialogUnits(int x, int y, int cx, int cy) {
  // Position and size are truncated separately and then added. For y = 7 and cy = 105 that gives
  // 11 + 170 = 181 as the bottom edge, whereas converting 112 in one go would give 182.
  return CRect(x * 6 / 4, y * 13 / 8, x * 6 / 4 + cx * 6 / 4, y * 13 / 8 + cy * 13 / 8);
}

TEST(LaunchAnywayTemplate, HoldsTheFiveControlsWithTheirIdsStylesTextsAndPositions) {
  struct Expected {
    int id;
    DWORD style;
    const char* text;
    int x, y, cx, cy;
  };
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const Expected table[] = {
      {IDCANCEL, child | WS_TABSTOP, "STR_NO", 302, 160, 50, 14},
      {IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, "STR_YES", 242, 160, 50, 14},
      {IDC_ERROR_TEXT,
       child | ES_MULTILINE | ES_AUTOVSCROLL | ES_OEMCONVERT | ES_READONLY | WS_VSCROLL |
           WS_BORDER | WS_TABSTOP,
       "", 7, 7, 345, 105},
      {IDC_DONT_DISPLAY, child | BS_AUTOCHECKBOX | WS_TABSTOP, "STR_DONT_DISPLAY", 7, 158, 84, 10},
      {IDC_QUESTION, child | SS_CENTER | SS_CENTERIMAGE | WS_BORDER | WS_GROUP,
       "STR_ASK_LAUNCH_GAME_ANYWAY", 7, 121, 345, 29},
  };
  ProbeDialog dialog;
  dialog.DoModal();
  ASSERT_EQ(std::size(table), dialog.before.size());
  for (size_t i = 0; i < std::size(table); ++i) {
    const Expected& e = table[i];
    const ControlSeen& seen = dialog.before[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(e.id, seen.id);
    // The dialog's 3D look: a control's border becomes a sunken client edge.
    EXPECT_EQ(e.style & ~WS_BORDER, seen.style);
    EXPECT_EQ((e.style & WS_BORDER) != 0, (seen.exStyle & WS_EX_CLIENTEDGE) != 0);
    EXPECT_EQ(e.text, seen.text);  // seen before the first data exchange
    const CRect expected = FromDialogUnits(e.x, e.y, e.cx, e.cy);
    EXPECT_EQ(expected.left, seen.rect.left);
    EXPECT_EQ(expected.top, seen.rect.top);
    EXPECT_EQ(expected.Width(), seen.rect.Width());
    EXPECT_EQ(expected.Height(), seen.rect.Height());
  }
  // The template gives the client area; the window has the frame around it.
  EXPECT_EQ(354 * 6 / 4 + kFrameWidth, dialog.windowBefore.Width());
  EXPECT_EQ(175 * 13 / 8 + kFrameHeight, dialog.windowBefore.Height());
}

TEST(LaunchAnywayLayout, IsCentred550x350WithTheBottomRowOfTheTable) {
  ProbeDialog dialog;
  dialog.DoModal();
  const int width = DlgLaunchAnyway::kWidth, height = DlgLaunchAnyway::kHeight;
  EXPECT_EQ(width, dialog.windowAfter.Width());
  EXPECT_EQ(height, dialog.windowAfter.Height());
  EXPECT_EQ((1024 - width) / 2, dialog.windowAfter.left);
  EXPECT_EQ((768 - height) / 2, dialog.windowAfter.top);
  // The controls are laid out in the client area, inside the frame.
  const int cx = width - kFrameWidth, cy = height - kFrameHeight;
  const std::map<int, CRect> expected = {
      {IDC_ERROR_TEXT, CRect(10, 10, cx - 10, cy - 130)},
      {IDC_QUESTION, CRect(10, cy - 120, cx - 10, cy - 50)},
      {IDC_DONT_DISPLAY, CRect(10, cy - 40, 210, cy - 10)},
      {IDCANCEL, CRect(cx - 110, cy - 40, cx - 10, cy - 10)},
      {IDOK, CRect(cx - 225, cy - 40, cx - 125, cy - 10)},
  };
  for (const auto& [id, rect] : expected) {
    SCOPED_TRACE(id);
    const CRect& seen = dialog.after.at(id);
    EXPECT_EQ(rect.left, seen.left);
    EXPECT_EQ(rect.top, seen.top);
    EXPECT_EQ(rect.right, seen.right);
    EXPECT_EQ(rect.bottom, seen.bottom);
  }
  EXPECT_EQ(15, dialog.after.at(IDCANCEL).left - dialog.after.at(IDOK).right);
}

// WM_SIZING passes a rectangle that the handler may change in place. The dragged edge has to give
// way while the opposite one stays: dragging the top with the bottom at 400 yields 400 - 350 = 50.
TEST(LaunchAnywaySizing, KeepsTheDraggedEdgeAtLeast550x350Away) {
  struct Case {
    UINT side;
    RECT dragged;
    RECT expected;
  };
  const Case table[] = {
      {WMSZ_TOP, {100, 200, 800, 400}, {100, 50, 800, 400}},
      {WMSZ_BOTTOM, {100, 200, 800, 400}, {100, 200, 800, 550}},
      {WMSZ_LEFT, {300, 100, 700, 600}, {150, 100, 700, 600}},
      {WMSZ_RIGHT, {300, 100, 700, 600}, {300, 100, 850, 600}},
      {WMSZ_TOPLEFT, {300, 300, 700, 500}, {150, 150, 700, 500}},
      {WMSZ_TOPRIGHT, {300, 300, 700, 500}, {300, 150, 850, 500}},
      {WMSZ_BOTTOMLEFT, {300, 300, 700, 500}, {150, 300, 700, 650}},
      {WMSZ_BOTTOMRIGHT, {300, 300, 700, 500}, {300, 300, 850, 650}},
      {WMSZ_BOTTOMRIGHT, {0, 0, 600, 400}, {0, 0, 600, 400}},  // large enough: unchanged
  };
  std::vector<RECT> results;
  ProbeDialog dialog;
  dialog.whenInitialised = [&](ProbeDialog& self) {
    for (const Case& c : table) {
      // A fresh copy for each case, since the handler writes into it and the table must keep the
      // input.
      RECT rect = c.dragged;
      self.SendMessage(WM_SIZING, c.side, reinterpret_cast<LPARAM>(&rect));
      results.push_back(rect);
    }
  };
  dialog.DoModal();
  ASSERT_EQ(std::size(table), results.size());
  for (size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].expected.left, results[i].left);
    EXPECT_EQ(table[i].expected.top, results[i].top);
    EXPECT_EQ(table[i].expected.right, results[i].right);
    EXPECT_EQ(table[i].expected.bottom, results[i].bottom);
  }
}

TEST(LaunchAnywayErrorBox, ScrollsALongListAndTakesNoTyping) {
  struct Seen {
    int lines = 0, first = 0, afterLineDown = 0, afterPageDown = 0, afterEnd = 0, afterBack = 0;
    std::string textAfterTyping;
  } seen;
  ProbeDialog dialog;
  // Set before DoModal so that initialisation can put it into the box. Every problem ends in a
  // line break, so the edit control may count an empty line after the last one; hence the check
  // for at least 60 lines.
  for (int i = 1; i <= 60; ++i) dialog.m_errorText += "Problem " + std::to_string(i) + "\r\n";
  dialog.whenInitialised = [&](ProbeDialog& self) {
    CEdit& box = self.m_errorBox;
    seen.lines = box.GetLineCount();
    seen.first = box.GetFirstVisibleLine();
    box.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    seen.afterLineDown = box.GetFirstVisibleLine();
    box.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    seen.afterPageDown = box.GetFirstVisibleLine();
    // Far more than the list holds, in both directions, so the box itself has to stop at its ends.
    box.LineScroll(1000);
    seen.afterEnd = box.GetFirstVisibleLine();
    box.LineScroll(-1000);
    seen.afterBack = box.GetFirstVisibleLine();
    // Sent straight to the box, so the character is handled before the text is read back. The list
    // is about 700 characters long and fits the buffer whole.
    box.SendMessage(WM_CHAR, 'x', 0);
    char text[4096] = "";
    box.GetWindowText(text, sizeof text);
    seen.textAfterTyping = text;
  };
  dialog.DoModal();
  EXPECT_GE(seen.lines, 60);
  EXPECT_EQ(0, seen.first);
  EXPECT_EQ(1, seen.afterLineDown);
  // A page has to move further than the single line of the step before.
  EXPECT_GT(seen.afterPageDown, seen.afterLineDown + 1);
  EXPECT_GT(seen.afterEnd, seen.afterPageDown);
  EXPECT_LT(seen.afterEnd, seen.lines) << "the last page stays filled";
  EXPECT_EQ(0, seen.afterBack);
  EXPECT_EQ(dialog.m_errorText, seen.textAfterTyping);
}

std::vector<std::string> ShellCalls(size_t expected) {
  test::PumpUntil(
      [&] {
        std::string log = FileBytes(shellLog);
        return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= expected;
      },
      20000);
  std::vector<std::string> lines;
  std::istringstream log(FileBytes(shellLog));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

TEST(LabelLinks, OpenTheShellWithTheTargetOrNotifyTheParentInstead) {
  // Empties the log, so that ShellCalls counts the clicks of this test alone.
  test::WriteFile(shellLog, "");
  std::vector<NMHDR> notified;
  HWND label = nullptr;
  ProbeDialog dialog;
  dialog.whenInitialised = [&](ProbeDialog& self) {
    LabelCtrl& link = self.m_questionLabel;
    // Kept for the comparison after DoModal, when the control is no longer attached to a window.
    label = link.m_hWnd;
    // SendMessage returns once the click is handled, so a notification to the parent has arrived
    // before the next setting changes.
    auto click = [&] { link.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2)); };
    // Notifying clicks first: had they started the shell, those calls would come first.
    link.SetCaption("player@example.com").SetOpenLink(true, true);
    click();  // notifies the parent and opens nothing
    // Same caption, now as a mail link, still with the notify flag: the second of the two
    // notifications expected below.
    link.SetMailtoLink(true, true);
    click();
    link.SetMailtoLink(true, false);
    click();  // mailto: followed by the text
    link.SetCaption("https://zerith.example/help").SetOpenLink(true, false);
    click();  // an open link without a target opens the text
    link.SetLinkTarget("https://zerith.example/support");
    click();
    notified = self.notifications;
  };
  dialog.DoModal();
  // Five clicks were made; two notify the parent and three reach the shell.
  std::vector<std::string> calls = ShellCalls(3);
  std::sort(calls.begin(), calls.end());  // the handlers run side by side
  std::vector<std::string> expected = {"mailto:player@example.com",
                                             "https://zerith.example/help",
                                             "https://zerith.example/support"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, calls);
  ASSERT_EQ(2u, notified.size());
  for (const NMHDR& header : notified) {
    EXPECT_EQ(0x8200u, header.code);
    EXPECT_EQ(static_cast<UINT_PTR>(IDC_QUESTION), header.idFrom);
    EXPECT_EQ(label, header.hwndFrom);
  }
}

TEST(LabelCursor, TheHoverCursorAnswersTheCursorQueryElseTheDefaultDoes) {
  HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
  ASSERT_NE(nullptr, hand);
  LRESULT withCursor = 0, without = 0;
  HCURSOR shownWith = nullptr, shownWithout = nullptr;
  ProbeDialog dialog;
  dialog.whenInitialised = [&](ProbeDialog& self) {
    LabelCtrl& label = self.m_questionLabel;
    const LPARAM query = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    without = label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), query);
    shownWithout = GetCursor();
    label.SetHoverCursor(hand);
    withCursor = label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), query);
    shownWith = GetCursor();
  };
  dialog.DoModal();
  // The default processing asks the dialog, which shows the label's class cursor.
  EXPECT_EQ(TRUE, without);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), shownWithout);
  EXPECT_EQ(TRUE, withCursor);
  EXPECT_EQ(hand, shownWith);
}

// Switches the link on and off on one label and reads the live window style each time, so a style
// bit left behind would show.
TEST(LabelLinks, TakeSsNotifyAndGiveItBack) {
  DWORD withLink = 0, withoutLink = 0;
  ProbeDialog dialog;
  dialog.whenInitialised = [&](ProbeDialog& self) {
    self.m_questionLabel.SetOpenLink(true, false);
    withLink = self.m_questionLabel.GetStyle();
    self.m_questionLabel.SetOpenLink(false, false);
    withoutLink = self.m_questionLabel.GetStyle();
  };
  dialog.DoModal();
  EXPECT_TRUE(withLink & SS_NOTIFY);
  EXPECT_FALSE(withoutLink & SS_NOTIFY);
}

TEST(Splash, IsRecordedWithTheBitmapsSizeCentredOnTheUnattendedScreen) {
  HMODULE library = LoadLibraryA(ZRT_DIST_DIR "/ZRTLauncherRes.dll");
  ASSERT_NE(nullptr, library);
  BITMAP size{};
  HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCE(5000));
  // GetObjectA returns the number of bytes it stored; 24 is the size of BITMAP with four-byte
  // pointers.
  ASSERT_EQ(24, GetObjectA(bitmap, sizeof size, &size));
  DeleteObject(bitmap);
  const std::string transcript = folder + "/transcript.jsonl";
  // Other tests of this process may already have written events, so the splash is identified as
  // the one event added after this count.
  const size_t before = test::ReadTranscript(transcript).size();
  {
    // The splash is destroyed at the end of this block, so the count below covers its whole life:
    // creating and closing it must add one event together.
    SplashWnd splash(5000, nullptr, "Zerith");
    EXPECT_NE(nullptr, splash.GetSafeHwnd());
  }
  const std::vector<nlohmann::json> events = test::ReadTranscript(transcript);
  ASSERT_EQ(before + 1, events.size());
  const nlohmann::json& splash = events.back();
  EXPECT_EQ("splash", splash["event"]);
  EXPECT_EQ(size.bmWidth, splash["width"]);
  EXPECT_EQ(size.bmHeight, splash["height"]);
  EXPECT_EQ((1024 - size.bmWidth) / 2, splash["x"]);
  EXPECT_EQ((768 - size.bmHeight) / 2, splash["y"]);
  FreeLibrary(library);
}

}  // namespace

// The variables are set before any test creates a dialog or a splash. shellLog has to be known
// before the fake shell is made, because the shell is told where to write.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  folder = test::FreshFolder("dialog-unattended");
  shellLog = folder + "/shell.log";
  // An empty script: every dialog ends as Escape once the test body has run.
  test::WriteFile(folder + "/script.txt", "");
  test::SetVariable("ZRT_UI_SCRIPT", folder + "/script.txt");
  test::SetVariable("ZRT_UI_TRANSCRIPT", folder + "/transcript.jsonl");
  test::SetVariable("ZRT_OBJECTS_DIR", folder);
  test::SetVariable("ZRT_SHELL_OPEN", test::MakeFakeShell(folder, shellLog));
  return RUN_ALL_TESTS();
}
