// Linux layer, in place of the system (win32_user.h).
// The program's entry on Linux: the process's main, which hands over to WinMain as the system
// does on Windows once it has seen that the program can show its windows. Alone in its file so
// that a program with a main of its own (a test) never pulls it in.
#include <cstdio>

#include "ui_core.h"

namespace {

// The command line after the program name, as Windows gives it to WinMain.
LPSTR ArgumentsOf(LPSTR commandLine) {
  if (!commandLine) return nullptr;
  char* p = commandLine;
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int main() {
  // Before anything is shown: without a display and without a script no window can appear.
  if (zrt::ui::ActiveBackend() == zrt::ui::Backend::NoDisplay) {
    std::fputs(zrt::ui::NoDisplayMessage(), stderr);
    ExitProcess(1);
  }
  ExitProcess(static_cast<UINT>(
      WinMain(GetModuleHandleA(nullptr), nullptr, ArgumentsOf(GetCommandLineA()), SW_SHOWNORMAL)));
}
