// Linux layer, USER (win32_user.h): sending and dispatching messages to window procedures, the
// default window procedure, and WM_CHAR from key presses.
#include <algorithm>
#include <cstring>

#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {

LRESULT CallProc(WindowRecord* record, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = record->proc ? record->proc : DefWindowProcA;
  return proc(record->handle, message, wParam, lParam);
}

}  // namespace zrt::ui

using namespace zrt::ui;

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETCURSOR: {
      // The parent has the first say; then, in the client area, the class cursor of the
      // window the pointer is in (wParam) is shown, as the system's default processing does.
      if (record->parent && SendMessageA(record->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      const WindowRecord* under = FindWindowRecord(reinterpret_cast<HWND>(wParam));
      if (!under) under = record;
      if (LOWORD(lParam) != HTCLIENT || !under->cursor) return FALSE;
      SetCursor(under->cursor);
      return TRUE;
    }
    case WM_SETTEXT:
      record->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (record->surface) record->surface->SetTitle(record->text);
      InvalidateWindow(window, nullptr);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      const size_t length = std::min<size_t>(record->text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), record->text.data(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(record->text.size());
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsMainThread()) {
    LRESULT result = 0;
    RunOnMainThread([&] { result = SendMessageA(window, message, wParam, lParam); });
    return result;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProc(record, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;  // a thread message: nobody to give it to
  WindowRecord* record = FindWindowRecord(msg->hwnd);
  if (!record) return 0;     // the window went away after the message was posted
  return CallProc(record, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  // The surface keeps the key's character in the scan-code bits of lParam.
  const char character = static_cast<char>((msg->lParam >> 16) & 0xFF);
  if (character == 0 || !IsWindow(msg->hwnd)) return FALSE;
  // Read at the next retrieval, before keys typed after this one.
  MSG typed = *msg;
  typed.message = WM_CHAR;
  typed.wParam = static_cast<unsigned char>(character);
  MainQueue().PostNext(typed);
  return TRUE;
}

