// Linux layer, USER (win32_user.h): input from the surfaces: the mouse to the window under the
// pointer (or the capture), keys to the focus window through the main thread's queue, the key
// state and the mouse capture.
#include <atomic>
#include <strings.h>

#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

std::atomic<bool> shiftDown{false};
std::atomic<bool> controlDown{false};
HWND captureWindow = nullptr;  // main thread only
bool leftButtonDown = false;   // main thread only: as the last mouse event left it

HWND ChildAt(HWND window, int x, int y) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return nullptr;
  // The last created child lies on top.
  for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
    WindowRecord* kid = FindWindowRecord(*it);
    if (!kid || !(kid->style & WS_VISIBLE)) continue;
    // A static control without SS_NOTIFY lets the mouse through to its parent, as on Windows.
    if (strcasecmp(kid->className.c_str(), "Static") == 0 && !(kid->style & SS_NOTIFY)) continue;
    if (x >= kid->rect.left && x < kid->rect.right && y >= kid->rect.top && y < kid->rect.bottom) {
      const RECT client = ClientAreaOf(*kid);
      return ChildAt(kid->handle, x - client.left, y - client.top);
    }
  }
  return window;
}

}  // namespace

void DeliverMouse(HWND topLevel, UINT message, int x, int y) {
  HWND target = ChildAt(topLevel, x, y);
  if (FindWindowRecord(captureWindow) && TopLevelOf(captureWindow) == topLevel) {
    target = captureWindow;
  }
  WindowRecord* record = FindWindowRecord(target);
  if (!record || (record->style & WS_DISABLED)) return;
  const POINT origin = OriginInTopLevel(target);
  const LPARAM where = MAKELPARAM(x - origin.x, y - origin.y);
  if (message == WM_MOUSEMOVE) {
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, message));
  }
  // wParam holds the buttons down after the event, as on Windows.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) leftButtonDown = true;
  if (message == WM_LBUTTONUP) leftButtonDown = false;
  PostMessageA(target, message, leftButtonDown ? MK_LBUTTON : 0, where);
}

void DeliverKey(HWND topLevel, UINT message, WPARAM virtualKey, char character, bool shift,
                bool control) {
  if (!FindWindowRecord(topLevel)) return;
  MSG key{};
  key.hwnd = topLevel;
  key.message = message;
  key.wParam = virtualKey;
  key.lParam = static_cast<LPARAM>(static_cast<unsigned char>(character)) << 16 | 1;
  key.time = GetTickCount();
  MainQueue().PostKey(key, KeyModifiers{shift, control});
}

// The system gives keyboard input to the focus window, whichever top-level window the display
// reported the key for: that may still be the window that had the keyboard before.
HWND KeyTarget(HWND received) {
  const HWND focus = GetFocus();
  if (FindWindowRecord(focus)) return focus;
  return FindWindowRecord(received) ? received : nullptr;
}

void TakeKeyModifiers(KeyModifiers modifiers) {
  shiftDown = modifiers.shift;
  controlDown = modifiers.control;
}

void DeliverClose(HWND topLevel) { PostMessageA(topLevel, WM_CLOSE, 0, 0); }

}  // namespace zrt::ui

using namespace zrt::ui;

HWND SetCapture(HWND window) {
  HWND previous = captureWindow;
  captureWindow = IsWindow(window) ? window : nullptr;
  return previous;
}

BOOL ReleaseCapture() {
  captureWindow = nullptr;
  return TRUE;
}

HWND GetCapture() { return IsWindow(captureWindow) ? captureWindow : nullptr; }

SHORT GetKeyState(int virtualKey) {
  const bool down = (virtualKey == VK_SHIFT && shiftDown) ||
                    (virtualKey == VK_CONTROL && controlDown);
  return static_cast<SHORT>(down ? 0x8000 : 0);
}

BOOL ImmDisableIME(DWORD) { return TRUE; }
