// The unattended dialog's side of the script: what the user does next in the open dialog.
// (The script source, the terminal output and the transcript are declared in ui_core.h.)
#pragma once

#include "win32.h"

namespace zrt::ui {

struct DialogAction {
  enum class Kind { Click, Escape, Close };
  Kind kind = Kind::Escape;
  HWND control = nullptr;  // Kind::Click: the control to click
  bool scripted = true;    // false: no line was left, or a script file's line fit no action
};

// Reads the open dialog's next action: "click <id>" of one of its controls, "escape" or
// "close" (in any letter case). No line left gives Escape, unscripted. A script file's line
// that fits no action is reported on standard error and also gives Escape, unscripted, so
// that the rest of the script is never read against the wrong window.
// The terminal front end never answers for the user: it prints the dialog (each control's id
// and text, a check box with its state), again whenever the dialog changed or something else
// was printed since, and meets a line that fits no action with the list of the actions that
// do, reading again.
DialogAction NextDialogAction(HWND dialog);

}  // namespace zrt::ui
