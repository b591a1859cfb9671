// The dialog manager's inside, for the rest of platform_ui: the dialog class and the units of
// its templates.
#pragma once

#include "win32.h"

namespace zrt::ui {

inline constexpr char kDialogClass[] = "#32770";

// Registers the dialog class (DefDlgProcA, DLGWINDOWEXTRA) and the control classes once.
void EnsureDialogClass();

// Dialog units of the dialog font's base units (6 x 13 pixels) to pixels.
inline int DialogPixelsX(int units) { return units * 6 / 4; }
inline int DialogPixelsY(int units) { return units * 13 / 8; }

// The dialog's first visible, enabled WS_TABSTOP control in creation order, or null.
HWND FirstTabStop(HWND dialog);

// For a dialog made by CreateDialogIndirectParamA: whether EndDialog ended it, and with what.
bool DialogEnded(HWND dialog, INT_PTR* result);

}  // namespace zrt::ui
