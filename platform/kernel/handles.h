// The process's handle table. Every HANDLE the layer gives out names one entry that holds a
// reference to a kernel object; CloseHandle drops the entry, and the object ends with its last
// reference (an object may also be held by the layer itself, for instance a thread's own
// record while the thread runs).
#pragma once

#include <memory>

#include "win32.h"

namespace zrt {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Enters the object in the table and returns its new handle; never INVALID_HANDLE_VALUE or null.
HANDLE OpenHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (with ERROR_INVALID_HANDLE set) for a handle that is
// null, closed or of another kind.
std::shared_ptr<KernelObject> ObjectOf(HANDLE handle);

template <class T>
std::shared_ptr<T> ObjectAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(ObjectOf(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Removes the entry; false (ERROR_INVALID_HANDLE) when the handle names none.
bool CloseHandleEntry(HANDLE handle);

}  // namespace zrt
