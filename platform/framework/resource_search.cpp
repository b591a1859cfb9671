// Framework side (framework.h), over the Win32 API alone, for both systems.
// AfxFindResourceHandle: the application's module first, then the process's other modules in
// load order.
#include "framework.h"

namespace {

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

bool Holds(HMODULE module, LPCTSTR name, LPCTSTR type) {
  return FindResourceA(module, name, type) != nullptr;
}

}  // namespace

HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type) {
  HINSTANCE application = GetModuleHandleA(nullptr);  // needs nothing of the application object
  if (Holds(application, name, type)) return application;
  const ModuleSnapshot snapshot;
  if (snapshot.get() == INVALID_HANDLE_VALUE) return application;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot.get(), &entry); more;
       more = Module32Next(snapshot.get(), &entry)) {
    if (entry.hModule != application && Holds(entry.hModule, name, type)) return entry.hModule;
  }
  // None holds it: the FindResourceA that follows fails as it does for the application.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return application;
}
