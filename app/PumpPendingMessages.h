// PumpPendingMessages: removes and dispatches every message already waiting in the calling
// thread's queue, once, and returns; it never waits for new ones. Messages that the window's
// IsDialogMessage does not take are translated and dispatched; none passes the application's
// PreTranslateMessage.
#pragma once

#include "framework.h"

void PumpPendingMessages(CWnd& window);
