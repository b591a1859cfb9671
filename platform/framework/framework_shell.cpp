// Framework side (framework.h), over the Win32 API alone, for both systems.
// AfxOpenWithShell: ShellExecuteA for a link the player clicks.
#include "framework.h"

// On Windows the shell is loaded at the first call, from the system's folder as its import
// would be, not with the program: SHELL32 and the libraries it brings cost every start some
// milliseconds for a call that most runs never make. A shell that cannot be loaded goes
// unnoticed, as a failed call does. The Linux layer's shell is part of the layer itself.
void AfxOpenWithShell(LPCSTR verb, LPCSTR file) {
#ifdef _WIN32
  using ShellExecuteRoutine = decltype(&ShellExecuteA);
  static const ShellExecuteRoutine shellExecute = [] {
    HMODULE shell = LoadLibraryExA("SHELL32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shell ? reinterpret_cast<ShellExecuteRoutine>(
                       reinterpret_cast<void (*)()>(GetProcAddress(shell, "ShellExecuteA")))
                 : nullptr;
  }();
  if (shellExecute) shellExecute(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL);
#else
  ShellExecuteA(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL);
#endif
}
