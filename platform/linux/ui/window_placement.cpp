// Window placement, styles and repainting: SetWindowPos and friends, and the CWnd members
// over them.
#include <algorithm>

#include "controls.h"
#include "framework.h"
#include "ui_core.h"

namespace {

using zrt::ui::FindWindowRecord;
using zrt::ui::WindowRecord;

// Repainting from inside a paint would re-enter the toolkit's drawing; the paint under way
// shows the change anyway.
void FlushRepaints(HWND window) {
  if (zrt::ui::CurrentPaintTarget()) return;
  WindowRecord* top = FindWindowRecord(zrt::ui::TopLevelOf(window));
  if (top && top->surface) top->surface->Flush();
}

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
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    rect = RECT{x, y, x + w, y + h};
  }
  if (!(flags & SWP_NOSIZE)) {
    rect.right = rect.left + std::max(0, width);
    rect.bottom = rect.top + std::max(0, height);
  }
  const bool resized = (rect.right - rect.left) != (record->rect.right - record->rect.left) ||
                       (rect.bottom - rect.top) != (record->rect.bottom - record->rect.top);
  record->rect = rect;
  if (record->surface) record->surface->SetBounds(rect);
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  if (resized) {
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  }
  record = FindWindowRecord(window);  // WM_SIZE may have destroyed it
  if (record && (!(flags & SWP_NOREDRAW) || (flags & SWP_FRAMECHANGED))) RepaintAfterMove(record);
  return TRUE;
}

// ModifyStyle and ModifyStyleEx: FALSE when nothing changes; flags make the window take the
// change through SetWindowPos (SWP_FRAMECHANGED repaints it).
BOOL ChangeStyle(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, index));
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongA(window, index, static_cast<LONG>(changed));
  if (flags) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  }
  return TRUE;
}

}  // namespace

void zrt::ui::NoteTopLevelShown(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record || !(record->style & WS_POPUP) || (record->style & WS_CAPTION) == WS_CAPTION) return;
  const RECT& r = record->rect;
  TranscriptEvent("splash")
      .Add("width", static_cast<int>(r.right - r.left))
      .Add("height", static_cast<int>(r.bottom - r.top))
      .Add("x", static_cast<int>(r.left))
      .Add("y", static_cast<int>(r.top))
      .Write();
}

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
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if (!points) return 0;
  POINT origin{0, 0};
  if (from) ClientToScreen(from, &origin);
  POINT target{0, 0};
  if (to) ClientToScreen(to, &target);
  const LONG dx = origin.x - target.x, dy = origin.y - target.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<short>(dx), static_cast<short>(dy)));
}

// --- CWnd -------------------------------------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height,
                        UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, width,
                        height, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const LONG width = window.right - window.left, height = window.bottom - window.top;
  HWND parent = ::GetParent(m_hWnd);
  const bool child = (GetStyle() & WS_CHILD) && parent;
  RECT area{0, 0, 0, 0};
  if (child) {
    ::GetClientRect(parent, &area);
  } else if (alternateOwner && alternateOwner->m_hWnd && alternateOwner->IsWindowVisible()) {
    ::GetWindowRect(alternateOwner->m_hWnd, &area);
  } else {
    const SIZE screen = zrt::ui::ScreenSize();
    area = RECT{0, 0, screen.cx, screen.cy};
  }
  LONG x = area.left + (area.right - area.left - width) / 2;
  LONG y = area.top + (area.bottom - area.top - height) / 2;
  if (!child) {  // a window larger than the screen keeps its top-left corner on it
    x = std::max(0L, x);
    y = std::max(0L, y);
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ChangeStyle(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ChangeStyle(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags) {
  return ::RedrawWindow(m_hWnd, rect, region, flags);
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(
      reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
