// A message box as the core's back ends see it.
#pragma once

#include <string>

#include "win32.h"

namespace zrt::ui {

// The window class of the display's boxes (also their X windows' WM_CLASS, for tests and window
// managers). A box is a dialog for the dialog manager: its push buttons take the default frame.
inline constexpr char kMessageBoxClass[] = "ZrtMessageBox";

struct BoxRequest {
  std::string caption;
  std::string text;  // 8-bit text as the program gave it; '\n' breaks lines
  bool yesNo = false;  // MB_YESNO, else MB_OK
  HWND owner = nullptr;  // the box stays above it
  LPCSTR icon = nullptr;  // IDI_ of the MB_ICON flag, none without one
};

// Any thread: shows the box on the main thread and returns the button (IDOK, IDYES or IDNO).
int ShowMessageBox(const BoxRequest& box);

// Display back end, main thread: a real modal box; returns the button when it is answered (or a
// WM_QUIT ends the modal loop: then the unscripted answer, No or OK).
int ShowDisplayBox(const BoxRequest& box);

}  // namespace zrt::ui
