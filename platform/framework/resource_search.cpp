// Framework side (framework.h), over the Win32 API alone, for both systems.
// AfxFindResourceHandle: the application's module first, then the process's other modules in
// load order.
#include <vector>

#include "framework.h"

namespace {

// The process's modules in load order: the loader's own list, which a module snapshot copies
// entry by entry (under Wine a snapshot and its walk take some 8 ms; the list, 0.1 ms). Empty
// when the list cannot be read.
std::vector<HMODULE> LoadedModules() {
  std::vector<HMODULE> modules(64);
  for (;;) {
    const DWORD room = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules.data(), room, &needed)) return {};
    if (needed <= room) {
      modules.resize(needed / sizeof(HMODULE));
      return modules;
    }
    modules.resize(needed / sizeof(HMODULE) + 16);  // modules were loaded meanwhile
  }
}

bool Holds(HMODULE module, LPCTSTR name, LPCTSTR type) {
  return FindResourceA(module, name, type) != nullptr;
}

}  // namespace

HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type) {
  HINSTANCE application = GetModuleHandleA(nullptr);  // needs nothing of the application object
  if (Holds(application, name, type)) return application;
  const std::vector<HMODULE> modules = LoadedModules();
  if (modules.empty()) return application;
  for (HMODULE module : modules) {
    if (module != application && Holds(module, name, type)) return module;
  }
  // None holds it: the FindResourceA that follows fails as it does for the application.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return application;
}
