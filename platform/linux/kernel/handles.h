// The process's handle table. Every HANDLE the layer gives out names one entry that holds a
// reference to a kernel object; CloseHandle drops the entry, and the object ends with its last
// reference (an object may also be held by the layer itself, for instance a thread's own
// record while the thread runs).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "win32.h"

namespace zrt {

// What a wait finds when it tries to take an object.
enum class Acquisition { NotSignalled, Acquired, Abandoned };

// Every object behind a handle. Waitable objects (events, mutexes, threads, processes) publish
// a change counter: a 32-bit word, possibly in memory shared with other processes, that is
// increased and woken (futex) after every change that may signal the object. A waiter reads
// the counters, tries the objects, and sleeps until a counter moves: it never spins. Objects
// that cannot be waited on (files) keep the defaults.
class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Null for an object that cannot be waited on.
  virtual std::atomic<uint32_t>* ChangeCounter() { return nullptr; }

  // Takes the object when it is signalled: consumes an auto-reset event, owns a mutex.
  virtual Acquisition TryAcquire() { return Acquisition::NotSignalled; }

  // True while the object may become signalled without its counter moving (a mutex whose
  // owner could die unseen), so a waiter must look again now and then.
  virtual bool NeedsPolling() { return false; }
};

// Enters the object in the table and returns its new handle; never INVALID_HANDLE_VALUE or null.
HANDLE OpenHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (with ERROR_INVALID_HANDLE set) for a handle that is
// null, closed or of another kind.
std::shared_ptr<KernelObject> ObjectOf(HANDLE handle);

// The object behind a handle when it is a T, else null (with ERROR_INVALID_HANDLE set). T is a
// final class, so its exact type is compared: no search of the class hierarchy, whose library
// call would be one more on every tick of the watchdog (ResetEvent).
template <class T>
std::shared_ptr<T> ObjectAs(HANDLE handle) {
  static_assert(std::is_final_v<T>, "a handle's object is looked up by its exact class");
  std::shared_ptr<KernelObject> object = ObjectOf(handle);
  if (object && typeid(*object) == typeid(T)) return std::static_pointer_cast<T>(std::move(object));
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Removes the entry; false (ERROR_INVALID_HANDLE) when the handle names none.
bool CloseHandleEntry(HANDLE handle);

}  // namespace zrt
