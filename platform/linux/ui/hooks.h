// The thread hooks' chains, for the parts of platform_ui that call them (window creation,
// modal loops).
#pragma once

#include "win32.h"

namespace zrt::ui {

// Calls the first hook of that type installed for the thread (which passes the call on with
// CallNextHookEx); 0 when the thread has none.
LRESULT CallHooks(int type, DWORD thread, int code, WPARAM wParam, LPARAM lParam);

}  // namespace zrt::ui
