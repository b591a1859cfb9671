// The layer's message queues and thread timers, the dialog keyboard over its controls, and
// work of other threads served by the main thread, in one process (unattended back end, no
// display). The framework's windows and modal loop are tested beside it
// (platform/framework/tests).
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "conformance.h"
#include "framework.h"
#include "../ui/ui_core.h"
#include "../ui/window_core.h"
#include "../../framework/framework_core.h"

namespace {

const zrt_test::UnattendedScript unattended;

// The application object the framework's windows and loops expect.
CWinApp theApp;

// Takes every message now waiting in the calling thread's queue.
std::vector<MSG> Drain() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
  return taken;
}

TEST(MessageQueue, PostedMessagesComeInOrderAndQuitComesLast) {
  Drain();
  PostQuitMessage(3);
  const DWORD postedFrom = GetTickCount();
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 10, 20));
  const DWORD postedTo = GetTickCount();
  ASSERT_TRUE(PostMessageA(nullptr, WM_APP + 2, 0, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(WM_APP + 1u, msg.message);  // still there after PM_NOREMOVE:
  ASSERT_EQ(TRUE, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(WM_APP + 1u, msg.message);
  EXPECT_EQ(10u, msg.wParam);
  EXPECT_EQ(20, msg.lParam);
  EXPECT_LE(msg.time - postedFrom, postedTo - postedFrom);  // stamped at the post, as GetTickCount
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
  EXPECT_EQ(FALSE, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PostingToAThreadWithoutQueueFails) {
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_APP, 0, 0));
  EXPECT_EQ(ERROR_INVALID_THREAD_ID, GetLastError());
}

TEST(ThreadTimer, TicksReachOnlyTheThreadThatSetTheTimer) {
  Drain();
  std::atomic<UINT_PTR> timerId{0};
  std::atomic<UINT_PTR> tickedId{0};
  std::atomic<HWND> tickedWindow{reinterpret_cast<HWND>(1)};
  std::thread worker([&] {
    timerId = SetTimer(nullptr, 0, 50, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_TIMER) {
    }
    tickedId = msg.wParam;
    tickedWindow = msg.hwnd;
    KillTimer(nullptr, timerId);
  });
  worker.join();
  EXPECT_NE(0u, timerId.load());
  EXPECT_EQ(timerId.load(), tickedId.load());
  EXPECT_EQ(nullptr, tickedWindow.load());
  for (const MSG& msg : Drain()) EXPECT_NE(static_cast<UINT>(WM_TIMER), msg.message);
}

TEST(ThreadTimer, ALateLoopFindsOneTickNotABurstAndKillTimerStopsIt) {
  Drain();
  const UINT_PTR id = SetTimer(nullptr, 0, 20, nullptr);
  ASSERT_NE(0u, id);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // ten periods unserved
  int ticks = 0;
  for (const MSG& msg : Drain()) ticks += msg.message == WM_TIMER && msg.wParam == id;
  EXPECT_EQ(1, ticks);
  EXPECT_TRUE(KillTimer(nullptr, id));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  for (const MSG& msg : Drain()) EXPECT_NE(static_cast<UINT>(WM_TIMER), msg.message);
  EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST(ThreadTimer, GetMessageSleepsUntilTheTimerIsDue) {
  Drain();
  const DWORD tickBefore = GetTickCount();
  const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
  std::clock_t cpuBefore = std::clock();
  const auto before = std::chrono::steady_clock::now();
  MSG msg;
  do {
    GetMessageA(&msg, nullptr, 0, 0);
  } while (msg.message != WM_TIMER);
  const auto waited = std::chrono::steady_clock::now() - before;
  const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  const DWORD tickAfter = GetTickCount();
  KillTimer(nullptr, id);
  // The tick is stamped when it is taken, on GetTickCount's clock.
  EXPECT_GE(msg.time - tickBefore, 90u);
  EXPECT_LE(msg.time - tickBefore, tickAfter - tickBefore);
  EXPECT_GE(waited, std::chrono::milliseconds(90));  // not before it is due
  EXPECT_LT(cpuSeconds, 0.05);                      // and blocked, not spinning, meanwhile
}

// The sleep towards a far timer ends as soon as another thread posts, long before the timer.
TEST(ThreadTimer, APostOfAnotherThreadEndsTheSleepTowardsALaterTimer) {
  Drain();
  const UINT_PTR id = SetTimer(nullptr, 0, 60000, nullptr);
  const DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until GetMessage sleeps
    PostThreadMessageA(self, WM_APP + 3, 0, 0);
  });
  MSG msg{};
  GetMessageA(&msg, nullptr, 0, 0);
  poster.join();
  EXPECT_EQ(WM_APP + 3u, msg.message);
  EXPECT_TRUE(Drain().empty());  // the timer is not due yet
  KillTimer(nullptr, id);
}

// --- the dialog keyboard ---------------------------------------------------------------------

// A dialog stand-in for the keyboard: records the commands it gets and names its default
// button through DM_GETDEFID.
class KeyboardDialog : public CWnd {
 public:
  int lastCommand = 0;
  LRESULT defaultId = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    lastCommand = LOWORD(wParam);
    return TRUE;
  }
  afx_msg LRESULT OnGetDefaultId(WPARAM, LPARAM) { return defaultId; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyboardDialog, CWnd)
  ON_MESSAGE(WM_USER + 0, &KeyboardDialog::OnGetDefaultId)  // DM_GETDEFID
END_MESSAGE_MAP()

TEST(DialogKeyboard, ReturnPressesTheFocusedPushButtonElseTheDefaultOneAndEscapeCancels) {
  WNDCLASSA buttonClass{};
  if (!GetClassInfoA(nullptr, "Button", &buttonClass)) {
    buttonClass.lpfnWndProc = &DefWindowProcA;
    buttonClass.lpszClassName = "Button";
    ASSERT_TRUE(RegisterClassA(&buttonClass));
  }
  KeyboardDialog dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP, 0, 0, 100, 100,
                              nullptr, nullptr));
  HWND pushButton = CreateWindowExA(0, "Button", "No", WS_CHILD | WS_TABSTOP, 0, 0, 10, 10,
                                    dialog.m_hWnd, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  HWND checkBox = CreateWindowExA(0, "Button", "tick", WS_CHILD | WS_TABSTOP | 0x03, 0, 0, 10, 10,
                                  dialog.m_hWnd, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
  ASSERT_TRUE(pushButton && checkBox);
  const struct {
    HWND focus;
    WPARAM key;
    LRESULT defaultId;
    int command;
  } cases[] = {
      {pushButton, VK_RETURN, MAKELONG(1, 0x534B), 2},   // the focused push button
      {checkBox, VK_RETURN, MAKELONG(1234, 0x534B), 1234},  // not a push button: the default
      {checkBox, VK_RETURN, 0, IDOK},                     // no default button
      {pushButton, VK_ESCAPE, MAKELONG(1, 0x534B), IDCANCEL},
  };
  for (const auto& c : cases) {
    SetFocus(c.focus);
    dialog.defaultId = c.defaultId;
    dialog.lastCommand = 0;
    MSG key{c.focus, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    EXPECT_TRUE(dialog.IsDialogMessage(&key));
    EXPECT_EQ(c.command, dialog.lastCommand);
  }
  MSG foreign{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(dialog.IsDialogMessage(&foreign));  // not the dialog's: the caller dispatches
  dialog.DestroyWindow();
  Drain();
}

TEST(DialogKeyboard, TabAndShiftTabMoveTheFocusAlongTheTabStops) {
  KeyboardDialog dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP, 0, 0, 100, 100,
                              nullptr, nullptr));
  auto child = [&](DWORD style, int id) {
    return CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | style, 0, 0,
                           10, 10, dialog.m_hWnd, reinterpret_cast<HMENU>(id), nullptr, nullptr);
  };
  HWND first = child(WS_TABSTOP, 1), label = child(0, 2), hidden = nullptr, last = nullptr;
  hidden = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_TABSTOP, 0, 0, 10, 10,
                           dialog.m_hWnd, reinterpret_cast<HMENU>(3), nullptr, nullptr);
  last = child(WS_TABSTOP, 4);
  ASSERT_TRUE(first && label && hidden && last);
  const struct {
    HWND from;
    bool shift;
    HWND to;
  } cases[] = {
      {first, false, last},   // the label has no tab stop, the hidden stop is skipped
      {last, false, first},   // wraps
      {first, true, last},    // backwards, wrapping
      {last, true, first},
  };
  for (const auto& c : cases) {
    SetFocus(c.from);
    Drain();
    zrt::ui::DeliverKey(dialog.m_hWnd, WM_KEYDOWN, VK_TAB, '\t', c.shift);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(c.from, msg.hwnd);  // keys go to the focused window
    EXPECT_TRUE(dialog.IsDialogMessage(&msg));
    EXPECT_EQ(c.to, GetFocus());
  }
  dialog.DestroyWindow();
  Drain();
}

// --- the main thread ---------------------------------------------------------------------------

TEST(MainThread, WorkOfAnotherThreadRunsInTheMainThreadsNextRetrieval) {
  Drain();
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  std::thread asker([&] {
    zrt::ui::RunOnMainThread([&] { ranOnMain = zrt::ui::IsMainThread(); });
    returned = true;
    zrt::ui::WakeMainThread();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned);  // nothing runs until the main thread retrieves
  zrt::framework::RunModalLoop([&] { return returned.load(); });
  asker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(MainThread, MessageBoxOfAnotherThreadWaitsForTheMainThread) {
  Drain();
  std::atomic<int> answer{0};
  std::thread asker([&] {
    answer = MessageBoxA(nullptr, "from a worker", "", MB_YESNO);
    zrt::ui::WakeMainThread();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, answer.load());
  zrt::framework::RunModalLoop([&] { return answer != 0; });
  asker.join();
  EXPECT_EQ(IDNO, answer.load());  // unattended: nothing is shown, a Yes/No box gives No
}

}  // namespace
