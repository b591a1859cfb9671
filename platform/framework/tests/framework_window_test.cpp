// The framework's windows and message maps, its application object and its modal loop, over
// the Win32 API alone: on Linux over the layer, in the Windows build over the system (under
// Wine). Unattended back end: no box is shown.
#include <atomic>
#include <thread>
#include <vector>

#include "../framework_core.h"
#include "conformance.h"
#include "framework.h"

namespace {

// Drives real windows with sent and posted messages and reads the results from counters in the
// probe objects, whose message map is under test together with creation, destruction, focus and
// the modal loop. This object and the application object live for the whole run, while the probes
// belong to single tests. What the tests share is the thread's message queue and the application's
// members, so a test that depends on them drains the queue or resets the counter first.
const zrt_test::UnattendedScript unattended;

// As the launcher's application: a filter that counts ticks, and the help command.
class TestApp : public CWinApp {
 public:
  // Counts and then passes the message on, so the tick is still handled as if the filter were not
  // there.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_TIMER) ++timerTicks;
    return CWinApp::PreTranslateMessage(msg);
  }
  std::atomic<int> timerTicks{0};

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

TestApp theApp;

// Takes every message now waiting in the calling thread's queue.
std::vector<MSG> Drain() {
  // With no window and no range given, this takes posted window messages, thread messages and
  // WM_QUIT alike. Nothing is dispatched: a caller that wants the handlers to run has to do that
  // itself.
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
  return taken;
}

// The public flags are set before creation and steer the handlers; the counters are read
// afterwards. Being an object on the test's stack, it can still be read when its window is gone.
class ProbeWnd : public CWnd {
  DECLARE_DYNAMIC(ProbeWnd)

 public:
  bool refuseCreate = false;
  bool destroyAgain = false;
  int created = 0, appMessages = 0, commands = 0, destroyed = 0;
  // Points to a flag in the test and may stay null, in which case nothing is noted.
  bool* postNcDestroyed = nullptr;
  LRESULT defaultText = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    ++created;
    EXPECT_TRUE(cs != nullptr);
    return refuseCreate ? -1 : 0;
  }
  afx_msg LRESULT OnApp(WPARAM wParam, LPARAM) {
    ++appMessages;
    // Doubling makes the answer depend on the argument: 42 for 21 shows that wParam arrived and
    // that the result went back to the sender.
    return static_cast<LRESULT>(wParam) * 2;
  }
  afx_msg void OnFive() { ++commands; }
  // Adds to what the default processing of the same message gives.
  afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM) { return Default() + 100; }
  afx_msg void OnDestroy() {
    // Counted before the nested DestroyWindow below, so that a second WM_DESTROY sent from within
    // it would show as 2.
    ++destroyed;
    if (destroyAgain) {
      EXPECT_TRUE(::DestroyWindow(m_hWnd));
    }
  }
  void PostNcDestroy() override {
    if (postNcDestroyed) *postNcDestroyed = true;
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(ProbeWnd, CWnd)

BEGIN_MESSAGE_MAP(ProbeWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_APP, &ProbeWnd::OnApp)
  ON_COMMAND(5, &ProbeWnd::OnFive)
  ON_MESSAGE(WM_GETTEXTLENGTH, &ProbeWnd::OnGetTextLength)
END_MESSAGE_MAP()

bool CreateHidden(CWnd& window) {
  return window.Create(AfxRegisterWndClass(0), "probe", 0, CRect(0, 0, 2, 2),
                       CWnd::FromHandle(GetDesktopWindow()), 1) != FALSE;
}

TEST(Framework, RunTimeClassNamesAndDerivation) {
  ProbeWnd probe;
  EXPECT_STREQ("ProbeWnd", probe.GetRuntimeClass()->m_lpszClassName);
  EXPECT_TRUE(probe.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(probe.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(probe.IsKindOf(RUNTIME_CLASS(CWinApp)));
  EXPECT_STREQ("CWinApp", theApp.GetRuntimeClass()->m_lpszClassName);
}

TEST(Framework, CreateMakesAHiddenChildWhoseMessagesReachTheMessageMap) {
  ProbeWnd probe;
  ASSERT_TRUE(CreateHidden(probe));
  EXPECT_EQ(1, probe.created);
  HWND window = probe.GetSafeHwnd();
  EXPECT_EQ(&probe, CWnd::FromHandlePermanent(window));
  EXPECT_EQ(&probe, CWnd::FromHandle(window));
  EXPECT_TRUE(probe.GetStyle() & WS_CHILD);  // added by Create
  EXPECT_FALSE(probe.IsWindowVisible());

  EXPECT_EQ(42, probe.SendMessage(WM_APP, 21, 0));
  PostMessageA(window, WM_APP, 1, 0);
  // A posted message waits in the queue until it is dispatched here. Together with the one sent
  // before, that makes the count of 2.
  for (MSG msg : Drain()) DispatchMessageA(&msg);
  EXPECT_EQ(2, probe.appMessages);
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(5, 0), 0);
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(6, 0), 0);  // no entry: nothing happens
  EXPECT_EQ(1, probe.commands);
  // Messages without an entry get the default processing: the window text.
  char text[16] = {};
  EXPECT_EQ(5, probe.GetWindowText(text, sizeof text));
  EXPECT_STREQ("probe", text);
  // The text "probe" has 5 characters and the handler adds 100 to the default result.
  EXPECT_EQ(105, probe.GetWindowTextLength());  // CWnd::Default ran WM_GETTEXTLENGTH's default
  // Room for two characters and the terminator, so "probe" becomes "pr" and the returned length is
  // 2.
  char cut[3] = {};
  EXPECT_EQ(2, probe.GetWindowText(cut, sizeof cut));  // cut to the buffer, never beyond
  EXPECT_STREQ("pr", cut);
}

TEST(Framework, DestroyWindowEndsWithPostNcDestroyAndClearsTheMainWindow) {
  bool postNcDestroyed = false;
  ProbeWnd probe;
  probe.postNcDestroyed = &postNcDestroyed;
  ASSERT_TRUE(CreateHidden(probe));
  HWND window = probe.GetSafeHwnd();
  // The framework has to clear this pointer when the window ends; otherwise it would outlive the
  // probe, which is a local of this test.
  theApp.m_pMainWnd = &probe;
  EXPECT_TRUE(probe.DestroyWindow());
  EXPECT_EQ(1, probe.destroyed);
  EXPECT_TRUE(postNcDestroyed);
  EXPECT_EQ(nullptr, probe.m_hWnd);
  EXPECT_EQ(nullptr, theApp.m_pMainWnd);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, CWnd::FromHandle(window));
  // The error is read straight after this call, before another call can replace it.
  EXPECT_FALSE(PostMessageA(window, WM_APP, 0, 0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST(Framework, DestroyingAgainFromWmDestroyEndsTheWindowOnce) {
  bool postNcDestroyed = false;
  ProbeWnd probe;
  probe.destroyAgain = true;
  probe.postNcDestroyed = &postNcDestroyed;
  ASSERT_TRUE(CreateHidden(probe));
  HWND window = probe.GetSafeHwnd();
  EXPECT_TRUE(probe.DestroyWindow());
  if (!ZRT_ON_WINE("Wine sends WM_DESTROY again to a window that destroys itself again from "
                   "it, up to its nesting limit, and then no WM_NCDESTROY")) {
    EXPECT_EQ(1, probe.destroyed);
    EXPECT_TRUE(postNcDestroyed);
  }
  // Holds on both systems, whichever way the nested destruction went, so it stands outside the
  // condition.
  EXPECT_FALSE(IsWindow(window));
}

TEST(Framework, RefusedCreationLeavesNoWindow) {
  bool postNcDestroyed = false;
  ProbeWnd probe;
  probe.refuseCreate = true;
  probe.postNcDestroyed = &postNcDestroyed;
  EXPECT_FALSE(CreateHidden(probe));
  EXPECT_EQ(nullptr, probe.m_hWnd);
  EXPECT_TRUE(postNcDestroyed);
}

TEST(Framework, ApplicationHelpCommandIsInItsMessageMap) {
  EXPECT_EQ(57670, ID_HELP);
  // OnCmdMsg tells whether an entry handled the command, so the next id, which has none, must give
  // false.
  EXPECT_TRUE(theApp.OnCmdMsg(ID_HELP, 0));
  EXPECT_FALSE(theApp.OnCmdMsg(ID_HELP + 1, 0));
  EXPECT_EQ(&theApp, AfxGetApp());
  EXPECT_EQ(&theApp, AfxGetThread());
  // Starts as a non-null value, so that the null seen after the join can only come from the other
  // thread, which has no framework thread object.
  CWinThread* elsewhere = &theApp;
  std::thread([&] { elsewhere = AfxGetThread(); }).join();
  EXPECT_EQ(nullptr, elsewhere);
}

TEST(Framework, FocusCallsReturnThePreviousWindow) {
  // Two controls of a top-level window (only a top-level window comes to the foreground).
  ProbeWnd frame, first, second;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 20,
                             20, nullptr, nullptr));
  EXPECT_TRUE(frame.SetForegroundWindow());
  EXPECT_EQ(frame.GetSafeHwnd(), GetForegroundWindow());
  for (ProbeWnd* control : {&first, &second})
    ASSERT_TRUE(control->Create(AfxRegisterWndClass(0), "control", WS_VISIBLE, CRect(0, 0, 2, 2),
                                &frame, 1));
  // Gives the focus to a known window first, so that the next call has a previous one to return.
  first.SetFocus();
  EXPECT_EQ(&first, second.SetFocus());
  EXPECT_EQ(&second, CWnd::GetFocus());
  second.DestroyWindow();
  EXPECT_NE(&second, CWnd::GetFocus()) << "a destroyed window loses the focus";
  if (ZRT_ON_LAYER("the layer gives the focus to no other window when the focused one goes")) {
    EXPECT_EQ(nullptr, GetFocus());
  }
  frame.DestroyWindow();
  // Leaves no message of these windows in the queue for the tests that follow.
  Drain();
}

TEST(Framework, UnattendedScreenIs1024By768) {
  if (!ZRT_ON_LAYER("without a display the layer's screen is 1024 x 768; on Windows the screen "
                    "is the display's"))
    GTEST_SKIP();
  EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
  RECT desktop{};
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  EXPECT_EQ(1024, desktop.right);
  EXPECT_EQ(768, desktop.bottom);
}

// --- the modal loop ----------------------------------------------------------------------------

TEST(ModalLoop, PassesTimerTicksThroughTheApplicationsFilter) {
  Drain();
  theApp.timerTicks = 0;
  const UINT_PTR id = SetTimer(nullptr, 0, 20, nullptr);
  // The timer has no window, so its ticks can be counted only if the loop passes messages through
  // PreTranslateMessage. At 20 ms each, the three ticks take about 60 ms; without them the loop
  // would not end.
  zrt::framework::RunModalLoop([] { return theApp.timerTicks >= 3; });
  KillTimer(nullptr, id);
  EXPECT_GE(theApp.timerTicks.load(), 3);
}

TEST(ModalLoop, EndsAtWmQuitAndLeavesItForTheLoopOutside) {
  Drain();
  PostQuitMessage(9);
  // The condition is never true, so WM_QUIT alone can end this loop.
  zrt::framework::RunModalLoop([] { return false; });
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  // The exit code travels in wParam, so the loop must leave WM_QUIT behind with its 9 intact for
  // an outer loop to end with the same code.
  EXPECT_EQ(9u, msg.wParam);
}

}  // namespace
