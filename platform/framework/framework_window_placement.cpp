// Framework side (framework.h), over the Win32 API alone, for both systems.
// The CWnd members for placement, styles and repainting, over the system's window functions.
#include <algorithm>

#include "framework_core.h"

namespace {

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
    const SIZE screen = zrt::framework::ScreenSize();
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
