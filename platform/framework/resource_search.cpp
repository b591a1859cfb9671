// Framework side (framework.h), over the Win32 API alone, for both systems.
// AfxFindResourceHandle: the application's module first, then the process's other modules in
// load order.
#include <vector>

#include "framework.h"
#ifdef _WIN32
#include <psapi.h>
#endif

namespace {

#ifdef _WIN32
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
#else
// A module snapshot, closed with the object.
class ModuleSnapshot {
 public:
  ModuleSnapshot() : handle_(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0)) {}
  ~ModuleSnapshot() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ModuleSnapshot(const ModuleSnapshot&) = delete;
  ModuleSnapshot& operator=(const ModuleSnapshot&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The process's modules in load order, from a module snapshot; empty when none can be taken.
std::vector<HMODULE> LoadedModules() {
  std::vector<HMODULE> modules;
  const ModuleSnapshot snapshot;
  if (snapshot.get() == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot.get(), &entry); more;
       more = Module32Next(snapshot.get(), &entry)) {
    modules.push_back(entry.hModule);
  }
  return modules;
}
#endif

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
