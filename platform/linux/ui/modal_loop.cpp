// The layer's modal loop on the main thread: each message goes through the thread's message
// filter hooks (WH_MSGFILTER, as the system's modal loops call them), then to its window.
#include "ui_core.h"

namespace zrt::ui {

void RunModalLoop(const std::function<bool()>& ended) {
  MSG msg{};
  while (!ended()) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!ended()) WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      return;
    }
    if (!CallMsgFilterA(&msg, MSGF_DIALOGBOX)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

}  // namespace zrt::ui
