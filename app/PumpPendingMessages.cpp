/*
 * Empties the calling thread's queue, thread messages included, offering each to the window first.
 */
#include "app/PumpPendingMessages.h"

void PumpPendingMessages(CWnd& window) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (window.IsDialogMessage(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
