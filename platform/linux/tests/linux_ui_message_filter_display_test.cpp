// WH_MSGFILTER in the message box's own loop on a real display: every message the box's loop
// takes passes the thread's hook with MSGF_DIALOGBOX before it is dispatched, and a message
// the hook takes goes no further. An Xvfb of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "win32.h"
#include "ui_xvfb_server.h"

namespace {

std::vector<std::pair<int, UINT>> filtered;  // (code, message) of the test's own messages

LRESULT CALLBACK AnsweringFilter(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (msg->message == WM_APP || msg->message == WM_APP + 1) {
    filtered.emplace_back(code, msg->message);
  }
  if (msg->message == WM_APP) {
    // Taken: Return then reaches the box's focused button, which answers it.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class MessageFilterOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<zrt::test::XvfbServer>();
    if (!server_->Running()) return;
    setenv("DISPLAY", server_->Name().c_str(), 1);  // before the first UI call
    unsetenv("ZRT_UI_SCRIPT");
    unsetenv("ZRT_UI_TRANSCRIPT");
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (!server_->Running()) GTEST_SKIP() << server_->Problem();
  }
  static inline std::unique_ptr<zrt::test::XvfbServer> server_;
};

TEST_F(MessageFilterOnDisplay, TheBoxLoopPassesEveryMessageThroughTheHookFirst) {
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, AnsweringFilter, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  const DWORD self = GetCurrentThreadId();
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  ASSERT_TRUE(PostThreadMessageA(self, WM_APP + 1, 0, 0));  // passed on: dispatched as usual
  ASSERT_TRUE(PostThreadMessageA(self, WM_APP, 0, 0));  // taken by the hook, which answers
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "Filtered?", "Zerith", MB_OK));
  EXPECT_EQ((std::vector<std::pair<int, UINT>>{{MSGF_DIALOGBOX, WM_APP + 1},
                                               {MSGF_DIALOGBOX, WM_APP}}),
            filtered);
  // Outside a modal loop nothing calls the hook.
  filtered.clear();
  PostThreadMessageA(self, WM_APP + 1, 0, 0);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_TRUE(filtered.empty());
  UnhookWindowsHookEx(hook);
}

}  // namespace
