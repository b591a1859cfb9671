// Linux layer, in place of the system (win32_user.h).
// Window frames as the platform counts them: a window's rectangle holds its border, dialog
// frame or sizing frame, its caption and its 3D edges, each as wide as the system metrics say;
// the client area lies inside. On the display, a top-level window's X window is its client
// area, and a window manager draws its own frame around it.
#include <algorithm>

#include "window_core.h"

namespace zrt::ui {

RECT FrameInsets(DWORD style, DWORD exStyle) {
  int edge = 0;
  if (style & WS_THICKFRAME) {
    edge = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    edge = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    edge = GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
  // A child's caption is left out: no control here has one.
  const bool caption = (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD);
  const int top = edge + (caption ? GetSystemMetrics(SM_CYCAPTION) : 0);
  return RECT{edge, top, edge, edge};
}

RECT ClientAreaOf(const WindowRecord& record) {
  const RECT insets = FrameInsets(record.style, record.exStyle);
  const RECT& r = record.rect;
  const LONG left = r.left + insets.left, top = r.top + insets.top;
  return RECT{left, top, std::max(left, r.right - insets.right),
              std::max(top, r.bottom - insets.bottom)};
}

}  // namespace zrt::ui

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  const RECT insets = zrt::ui::FrameInsets(style, exStyle);
  *rect = RECT{rect->left - insets.left, rect->top - insets.top, rect->right + insets.right,
               rect->bottom + insets.bottom};
  return TRUE;
}
