#include "handles.h"

#include <mutex>
#include <unordered_map>

#include "filter_files.h"
#include "toolhelp.h"

namespace zrt {
namespace {

// Handles are small multiples of 4, as on Windows, and are never reused while the process
// runs, so a stale handle can never reach a newer object.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> entries;
  uintptr_t next = 4;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every static object that closes handles
  return *table;
}

}  // namespace

HANDLE OpenHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const uintptr_t value = table.next;
  table.next += 4;
  table.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ObjectOf(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.entries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool CloseHandleEntry(HANDLE handle) {
  std::shared_ptr<KernelObject> released;  // destroyed after the lock is let go
  HandleTable& table = Table();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.entries.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    released = std::move(it->second);
    table.entries.erase(it);
  }
  return true;
}

}  // namespace zrt

BOOL CloseHandle(HANDLE object) {
  // Module snapshots and a filter's files live outside the table (toolhelp.h,
  // filter_files.h): the exception filter takes them.
  if (zrt::CloseSnapshotHandle(object) || zrt::CloseFilterFile(object)) return TRUE;
  return zrt::CloseHandleEntry(object) ? TRUE : FALSE;
}

namespace {
// Initial-exec, also in the libraries the layer is linked into: an exception filter sets it,
// and the dynamic model would give a library's variable its memory from the heap at a
// thread's first use.
thread_local DWORD lastError __attribute__((tls_model("initial-exec"))) = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
