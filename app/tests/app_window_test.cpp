// The hidden main window and the pump of pending messages, on the unattended back end.
#include <cstdlib>

#include "app/MainWnd.h"
#include "app/PumpPendingMessages.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace {

// Initialised before theApp, which is defined further down in this file, so the environment is
// already set when the application object is constructed.
const bool kUnattended = [] {
  setenv("ZRT_UI_SCRIPT", "/dev/null", 1);
  unsetenv("ZRT_UI_TRANSCRIPT");
  return true;
}();

// Counts what passes the application's filter: the pump must not pass anything there.
class FilterCountingApp : public CWinApp {
 public:
  BOOL PreTranslateMessage(MSG* msg) override {
    ++filtered;
    return CWinApp::PreTranslateMessage(msg);
  }
  int filtered = 0;
};

FilterCountingApp theApp;

class CountingWnd : public CWnd {
 public:
  int appMessages = 0;

 protected:
  afx_msg LRESULT OnApp(WPARAM, LPARAM) {
    ++appMessages;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingWnd, CWnd)
  ON_MESSAGE(WM_APP, &CountingWnd::OnApp)
END_MESSAGE_MAP()

int deletedMainWindows = 0;

// Counts destructions, because the test cannot look at the object itself once it has deleted
// itself.
class ObservedMainWnd : public MainWnd {
 public:
  ~ObservedMainWnd() override { ++deletedMainWindows; }
};

// Takes the launcher's route to a window: style 0 with the desktop as parent, so WS_CHILD comes
// from the framework and WS_VISIBLE from nobody.
bool CreateHidden(CWnd& window) {
  RECT rect = {0, 0, 2, 2};
  return window.Create(AfxRegisterWndClass(0), "Zerith", 0, rect,
                       CWnd::FromHandle(GetDesktopWindow()), 1) != FALSE;
}

TEST(MainWnd, IsAHiddenChildThatDeletesItselfWhenItsWindowIsGone) {
  ObservedMainWnd* window = new ObservedMainWnd;
  // ObservedMainWnd declares no run-time class of its own, so the name found is that of its base.
  EXPECT_STREQ(window->GetRuntimeClass()->m_lpszClassName, "MainWnd");
  ASSERT_TRUE(CreateHidden(*window));
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_TRUE(window->GetStyle() & WS_CHILD);
  theApp.m_pMainWnd = window;
  // Destruction ends in PostNcDestroy, which deletes the object: the pointer must not be used
  // after this line.
  window->DestroyWindow();
  EXPECT_EQ(deletedMainWindows, 1);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

// A main window whose creation fails at a chosen step; it counts its lives.
enum class Refusal { PreCreateWindow, UnknownClass, NcCreate, Create };

int madeRefusedWindows = 0;
int deletedRefusedWindows = 0;

// The four refusals stop creation at successive points, two before a window exists and two after,
// since the framework reaches PostNcDestroy by different ways in these cases.
class RefusedMainWnd : public MainWnd {
 public:
  explicit RefusedMainWnd(Refusal refusal) : m_refusal(refusal) { ++madeRefusedWindows; }
  ~RefusedMainWnd() override { ++deletedRefusedWindows; }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    // An unregistered class name lets this step succeed and makes the system's own creation call
    // fail.
    if (m_refusal == Refusal::UnknownClass) cs.lpszClass = "NoSuchWindowClass";
    return m_refusal != Refusal::PreCreateWindow;
  }

 protected:
  // Handled through ON_MESSAGE, so the returned value is the raw result of the message: FALSE
  // refuses at WM_NCCREATE, whereas WM_CREATE needs -1, because 0 there means success.
  afx_msg LRESULT OnNcCreate(WPARAM, LPARAM) { return m_refusal == Refusal::NcCreate ? FALSE : TRUE; }
  afx_msg LRESULT OnCreate(WPARAM, LPARAM) { return m_refusal == Refusal::Create ? -1 : 0; }
  DECLARE_MESSAGE_MAP()

 private:
  Refusal m_refusal;
};

BEGIN_MESSAGE_MAP(RefusedMainWnd, MainWnd)
  ON_MESSAGE(WM_NCCREATE, &RefusedMainWnd::OnNcCreate)
  ON_MESSAGE(WM_CREATE, &RefusedMainWnd::OnCreate)
END_MESSAGE_MAP()

TEST(MainWnd, AFailedCreationDeletesTheObjectExactlyOnceAndClearsTheMainWindow) {
  const struct {
    Refusal refusal;
    const char* what;
  } cases[] = {
      {Refusal::PreCreateWindow, "PreCreateWindow refuses: no window ever exists"},
      {Refusal::UnknownClass, "the class is unknown: no window ever exists"},
      {Refusal::NcCreate, "WM_NCCREATE refuses the window that exists"},
      {Refusal::Create, "WM_CREATE returns -1"},
  };
  for (const auto& c : cases) {
    // The counters run on through all cases, so each case compares with its own start: in the
    // third, both go from 2 to 3.
    const int made = madeRefusedWindows, deleted = deletedRefusedWindows;
    RefusedMainWnd* window = new RefusedMainWnd(c.refusal);
    theApp.m_pMainWnd = window;
    EXPECT_FALSE(CreateHidden(*window)) << c.what;
    // The object is gone now; the caller only drops its pointer, as the launcher does.
    EXPECT_EQ(madeRefusedWindows - made, 1) << c.what;
    // A difference of 0 would mean a leaked object, 2 a double deletion.
    EXPECT_EQ(deletedRefusedWindows - deleted, 1) << c.what;
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << c.what;
    // Keeps a failed expectation above from handing a dangling main window to the next case.
    theApp.m_pMainWnd = nullptr;
  }
}

TEST(PumpPendingMessages, DispatchesWhatWaitsOnceWithoutTheFilterAndReturns) {
  CountingWnd window;
  ASSERT_TRUE(CreateHidden(window));
  // Posted rather than sent, so the messages stay in the queue and the counter stays at 0 until
  // the pump runs.
  for (int i = 0; i < 3; ++i) PostMessageA(window.GetSafeHwnd(), WM_APP, 0, 0);
  // A thread message belongs to no window, so no handler counts it; the pump must still remove it,
  // which the peek below checks.
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 0, 0);
  PumpPendingMessages(window);
  EXPECT_EQ(window.appMessages, 3);
  EXPECT_EQ(theApp.filtered, 0);
  MSG left;
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE)) << "message " << left.message;
  PumpPendingMessages(window);  // an empty queue: returns at once instead of waiting
  EXPECT_EQ(window.appMessages, 3);
}

}  // namespace
