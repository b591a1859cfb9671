// What a window manager is told of a top-level window, from its styles as the platform's own
// window manager treats them: an owned window stays above its owner and is a dialog; the
// functions offered are those the style has (moving and closing always, as the platform moves
// and closes (Alt+F4) any top-level window; minimising and maximising with their boxes beside
// a system menu; resizing with a sizing frame), and a caption's window the border, title and
// menu decorations with the buttons of those functions.
#pragma once

#include "win32.h"

namespace zrt::ui {

struct ManagerHints {
  bool dialog = false;              // _NET_WM_WINDOW_TYPE_DIALOG, else _NORMAL; owned windows
  long motif[5] = {0, 0, 0, 0, 0};  // _MOTIF_WM_HINTS: flags, functions, decorations, input, status
};

// The _MOTIF_WM_HINTS bits.
inline constexpr long kMotifFunctions = 1, kMotifDecorations = 2;
inline constexpr long kMotifResize = 2, kMotifMove = 4, kMotifMinimize = 8, kMotifMaximize = 16,
                      kMotifClose = 32;
inline constexpr long kMotifBorder = 2, kMotifResizeHandle = 4, kMotifTitle = 8, kMotifMenu = 16,
                      kMotifMinimizeButton = 32, kMotifMaximizeButton = 64;

inline ManagerHints ManagerHintsFor(DWORD style, bool owned) {
  ManagerHints hints;
  hints.dialog = owned;
  const bool caption = (style & WS_CAPTION) == WS_CAPTION;
  const bool menu = caption && (style & WS_SYSMENU);
  const bool minimize = menu && (style & WS_MINIMIZEBOX);
  const bool maximize = menu && (style & WS_MAXIMIZEBOX);
  const bool sizing = (style & WS_THICKFRAME) != 0;
  long functions = kMotifMove | kMotifClose;
  if (minimize) functions |= kMotifMinimize;
  if (maximize) functions |= kMotifMaximize;
  if (sizing) functions |= kMotifResize;
  long decorations = 0;
  if (caption) {
    decorations = kMotifBorder | kMotifTitle;
    if (menu) decorations |= kMotifMenu;
    if (minimize) decorations |= kMotifMinimizeButton;
    if (maximize) decorations |= kMotifMaximizeButton;
    if (sizing) decorations |= kMotifResizeHandle;
  }
  hints.motif[0] = kMotifFunctions | kMotifDecorations;
  hints.motif[1] = functions;
  hints.motif[2] = decorations;
  return hints;
}

}  // namespace zrt::ui
