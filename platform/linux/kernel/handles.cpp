#include "handles.h"

#include <mutex>
#include <unordered_map>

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
  // Module snapshots live outside the table (toolhelp.h): the exception filter takes them.
  if (zrt::CloseSnapshotHandle(object)) return TRUE;
  return zrt::CloseHandleEntry(object) ? TRUE : FALSE;
}

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
