// Linux layer, USER (win32_user.h): painting a window tree through its top-level window's
// surface: WM_ERASEBKGND and WM_PAINT to each visible window, depth first, with the paint target
// that BeginPaint and the window DCs draw through.
#include <algorithm>

#include "controls.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

thread_local const PaintTarget* currentPaint = nullptr;

// A child's frame lies outside its client area, in its parent's: it is drawn through the
// parent's paint target.
void PaintFrame(WindowRecord* record, const RECT& updateInTop) {
  const RECT insets = FrameInsets(record->style, record->exStyle);
  WindowRecord* parent = FindWindowRecord(record->parent);
  if (!parent || (insets.left == 0 && insets.top == 0)) return;
  const POINT origin = OriginInTopLevel(parent->handle);
  RECT parentClient;
  GetClientRect(parent->handle, &parentClient);
  RECT update{std::max(0L, updateInTop.left - origin.x), std::max(0L, updateInTop.top - origin.y),
              std::min(parentClient.right, updateInTop.right - origin.x),
              std::min(parentClient.bottom, updateInTop.bottom - origin.y)};
  if (update.left >= update.right || update.top >= update.bottom) return;
  PaintTarget target{parent->handle, origin.x, origin.y, update};
  const PaintTarget* outer = currentPaint;
  currentPaint = &target;
  PaintWindowFrame(record->handle);
  currentPaint = outer;
}

void PaintOne(WindowRecord* record, const RECT& updateInTop) {
  if (!(record->style & WS_VISIBLE)) return;
  const HWND handle = record->handle;  // the painting may destroy the window and its record
  const POINT origin = OriginInTopLevel(handle);
  RECT client;
  GetClientRect(handle, &client);
  const LONG width = client.right, height = client.bottom;
  RECT update{std::max(0L, updateInTop.left - origin.x), std::max(0L, updateInTop.top - origin.y),
              std::min(width, updateInTop.right - origin.x),
              std::min(height, updateInTop.bottom - origin.y)};
  if (update.left < update.right && update.top < update.bottom) {
    PaintTarget target{record->handle, origin.x, origin.y, update};
    const PaintTarget* outer = currentPaint;
    currentPaint = &target;
    CallProc(record, WM_ERASEBKGND, 0, 0);
    if (FindWindowRecord(target.window)) CallProc(record, WM_PAINT, 0, 0);
    currentPaint = outer;
  }
  if (!(record = FindWindowRecord(handle))) return;
  PaintFrame(record, updateInTop);
  const std::vector<HWND> kids = record->children;
  for (HWND kid : kids) {
    if (WindowRecord* child = FindWindowRecord(kid)) PaintOne(child, updateInTop);
  }
}

}  // namespace

void InvalidateWindow(HWND window, const RECT* clientRect) {
  WindowRecord* top = FindWindowRecord(TopLevelOf(window));
  if (!top || !top->surface) return;
  RECT area{};
  if (clientRect) {
    area = *clientRect;
  } else {
    GetClientRect(window, &area);
  }
  const POINT origin = OriginInTopLevel(window);
  area = RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x,
              area.bottom + origin.y};
  top->surface->Invalidate(&area);
}

const PaintTarget* CurrentPaintTarget() { return currentPaint; }

void PaintWindowTree(HWND topLevel, const RECT& update) {
  if (WindowRecord* record = FindWindowRecord(topLevel)) PaintOne(record, update);
}

}  // namespace zrt::ui
