// Linux layer, USER (win32_user.h): the focus, active and foreground windows, kept for the main
// thread where the windows live, and raising a window's surface.
#include <initializer_list>
#include <mutex>

#include "window_core.h"

namespace zrt::ui {
namespace {

HWND focusWindow = nullptr;
HWND activeWindow = nullptr;
HWND foregroundWindow = nullptr;
std::mutex focusMutex;

HWND Exchange(HWND& slot, HWND window) {
  std::lock_guard<std::mutex> lock(focusMutex);
  HWND previous = slot;
  slot = window;
  return previous;
}

void RaiseSurface(HWND window) {
  RunOnMainThreadLater([window] {
    WindowRecord* top = FindWindowRecord(TopLevelOf(window));
    if (top && top->surface) top->surface->Raise();
  });
}

}  // namespace

void ForgetFocusOf(HWND window) {
  std::lock_guard<std::mutex> lock(focusMutex);
  for (HWND* slot : {&focusWindow, &activeWindow, &foregroundWindow}) {
    if (*slot == window) *slot = nullptr;
  }
}

}  // namespace zrt::ui

using namespace zrt::ui;

BOOL BringWindowToTop(HWND window) {
  if (!IsWindow(window)) return FALSE;
  RaiseSurface(window);
  return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  // The foreground window is also the active window of the thread that brought it forward.
  Exchange(foregroundWindow, TopLevelOf(window));
  Exchange(activeWindow, TopLevelOf(window));
  RaiseSurface(window);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(focusMutex);
  return foregroundWindow;
}

HWND SetActiveWindow(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  return Exchange(activeWindow, TopLevelOf(window));
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(focusMutex);
  return activeWindow;
}

HWND SetFocus(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = Exchange(focusWindow, window);
  if (previous != window) {
    // The notifications run on the main thread, where the windows are.
    RunOnMainThreadLater([previous, window] {
      if (previous && IsWindow(previous)) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
      }
      if (window && IsWindow(window)) {
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
      }
    });
  }
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(focusMutex);
  return focusWindow;
}
