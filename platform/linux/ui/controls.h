// The standard control classes of platform_ui (BUTTON, EDIT, STATIC) and the dialog class.
#pragma once

#include <string>

#include "win32.h"

namespace zrt::ui {

// Registers the BUTTON, EDIT and STATIC classes once; every creator of controls calls it.
void EnsureControlClasses();

// Draws the thin frame of a child window with WS_BORDER over the edge of what it painted,
// as the non-client border is drawn on Windows. Called while the window is being painted.
void PaintWindowFrame(HWND window);

// The window's whole text.
std::string WindowTextOf(HWND window);

// The dialog manager's part when a control of a dialog (class "#32770") takes the focus: a
// push button that takes it takes the default frame (BS_DEFPUSHBUTTON) while it has it; when
// any other control takes it, the dialog's default button (DM_GETDEFID) gets the frame back.
// Called by the controls themselves on WM_SETFOCUS.
void NoteDialogFocus(HWND control);

}  // namespace zrt::ui
