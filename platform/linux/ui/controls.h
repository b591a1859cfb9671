// The standard control classes of platform_ui (BUTTON, EDIT, STATIC) and the dialog class.
#pragma once

#include <string>

#include "win32.h"

namespace zrt::ui {

// Registers the BUTTON, EDIT and STATIC classes once; every creator of controls calls it.
void EnsureControlClasses();

// Draws a child window's frame, which lies around its client area in its parent's (a thin
// line for WS_BORDER, a sunken 3D edge for WS_EX_CLIENTEDGE and WS_EX_STATICEDGE), as the
// non-client area is drawn on Windows. Called while the parent is the window being painted.
void PaintWindowFrame(HWND window);

// A control text's mnemonic: the character after a single '&' ("&&" shows one '&'), upper
// case; 0 when it has none.
char MnemonicOf(const std::string& text);

// The window's whole text.
std::string WindowTextOf(HWND window);

// The dialog manager's part when a control of a dialog (class "#32770") takes the focus: a
// push button that takes it takes the default frame (BS_DEFPUSHBUTTON) while it has it; when
// any other control takes it, the dialog's default button (DM_GETDEFID) gets the frame back.
// Called by the controls themselves on WM_SETFOCUS.
void NoteDialogFocus(HWND control);

}  // namespace zrt::ui
