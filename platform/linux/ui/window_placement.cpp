// Linux layer, USER (win32_user.h): window placement and repainting, SetWindowPos and friends.
// (The CWnd members over them: framework/framework_window_placement.cpp.)
#include <algorithm>

#include "controls.h"
#include "ui_core.h"
#include "window_core.h"

namespace {

using zrt::ui::FindWindowRecord;
using zrt::ui::WindowRecord;

// Repainting from inside a paint would re-enter the toolkit's drawing; the paint under way
// shows the change anyway.
void FlushRepaints(HWND window) {
  if (zrt::ui::CurrentPaintTarget()) return;
  // Surfaces belong to top-level windows, so a child's repaints are flushed through its topmost
  // ancestor; without a surface there is nothing to flush.
  WindowRecord* top = FindWindowRecord(zrt::ui::TopLevelOf(window));
  if (top && top->surface) top->surface->Flush();
}

// The record already holds the new rectangle, so the place a child left is known no more;
// repainting the whole parent covers both places.
void RepaintAfterMove(WindowRecord* record) {
  if (record->parent) {
    zrt::ui::InvalidateWindow(record->parent, nullptr);
  } else {
    zrt::ui::InvalidateWindow(record->handle, nullptr);
  }
}

BOOL PlaceOnMainThread(HWND window, int x, int y, int width, int height, UINT flags) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT rect = record->rect;
  if (!(flags & SWP_NOMOVE)) {
    // A move keeps the size: (10,10)-(110,60) moved to 30,40 becomes (30,40)-(130,90).
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    rect = RECT{x, y, x + w, y + h};
  }
  if (!(flags & SWP_NOSIZE)) {
    // Runs after the move, so the size counts from the new corner. A negative size becomes an
    // empty rectangle.
    rect.right = rect.left + std::max(0, width);
    rect.bottom = rect.top + std::max(0, height);
  }
  // Must be worked out before the record takes the new rectangle, or the two would compare equal.
  const bool resized = (rect.right - rect.left) != (record->rect.right - record->rect.left) ||
                       (rect.bottom - rect.top) != (record->rect.bottom - record->rect.top);
  record->rect = rect;
  const RECT client = zrt::ui::ClientAreaOf(*record);
  if (record->surface) record->surface->SetBounds(client);
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  if (resized) {  // WM_SIZE tells the client area's new size
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
  record = FindWindowRecord(window);  // WM_SIZE may have destroyed it
  // SWP_FRAMECHANGED forces the repaint even together with SWP_NOREDRAW.
  if (record && (!(flags & SWP_NOREDRAW) || (flags & SWP_FRAMECHANGED))) RepaintAfterMove(record);
  return TRUE;
}

}  // namespace

// The insert-after window is ignored, so the stacking order stays as it is. The result is read
// after the main thread has written it.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  BOOL result = FALSE;
  zrt::ui::RunOnMainThread(
      [&] { result = PlaceOnMainThread(window, x, y, width, height, flags); });
  return result;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// A null rectangle means the whole client area. The erase flag is ignored because PaintOne sends
// WM_ERASEBKGND before WM_PAINT anyway.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  if (!IsWindow(window)) return FALSE;
  zrt::ui::RunOnMainThread([&] { zrt::ui::InvalidateWindow(window, rect); });
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  zrt::ui::RunOnMainThread([&] { FlushRepaints(window); });
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  if (!IsWindow(window)) return FALSE;
  // Invalidating comes first so that an immediate update in the same call includes this area.
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return TRUE;
}

