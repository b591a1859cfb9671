// The state of a mutex or an event. A named object keeps it in a file mapped by every process
// that holds the name, so its layout is fixed and holds only lock-free 32-bit atomics; an
// unnamed object keeps it in the process's own memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "handles.h"
#include "win32.h"

namespace zrt {

enum class ObjectKind : uint32_t { Mutex = 1, Event = 2 };

struct SyncState {
  std::atomic<uint32_t> changes;     // the change counter waiters sleep on
  uint32_t magic;                    // kSyncStateMagic once initialised
  uint32_t kind;                     // ObjectKind
  uint32_t manualReset;              // events: stays signalled until reset
  std::atomic<uint32_t> signalled;   // events
  std::atomic<uint32_t> ownerTid;    // mutexes: the owning thread's system id, 0 when free
  std::atomic<uint32_t> ownerStart;  // mutexes: the owner's start time, 0 while unknown
  uint32_t recursion;                // mutexes: touched by the owning thread only
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared atomics must be lock-free");

constexpr uint32_t kSyncStateMagic = 0x4F54525Au;  // "ZRTO"

// Owns the memory of one object's state: the process's own, or a named object's mapping.
class SyncStateHolder {
 public:
  virtual ~SyncStateHolder() = default;
  virtual SyncState& State() = 0;
};

// Creates the state for CreateMutexA / CreateEventA: an unnamed object for a null or empty
// name, else the named object, opened when it exists (*existed true). initialise runs only
// for a new object. Null with the Win32 error set on failure.
std::unique_ptr<SyncStateHolder> CreateSyncState(LPCSTR name, ObjectKind kind,
                                                 void (*initialise)(SyncState&, const void*),
                                                 const void* context, bool* existed);

// Opens an existing named object for OpenMutexA / OpenEventA; ERROR_FILE_NOT_FOUND when no
// process holds the name.
std::unique_ptr<SyncStateHolder> OpenSyncState(LPCSTR name, ObjectKind kind);

// A mutex or an event: a kernel object over its state, whose waiters sleep on the state's
// change counter.
class SyncObject : public KernelObject {
 public:
  explicit SyncObject(std::unique_ptr<SyncStateHolder> holder) : holder_(std::move(holder)) {}
  std::atomic<uint32_t>* ChangeCounter() override { return &State().changes; }

 protected:
  SyncState& State() { return holder_->State(); }

 private:
  std::unique_ptr<SyncStateHolder> holder_;
};

// A handle to a new Object over the state; null (the error already set) without a state.
template <class Object>
HANDLE SyncObjectHandle(std::unique_ptr<SyncStateHolder> holder) {
  return holder ? OpenHandle(std::make_shared<Object>(std::move(holder))) : nullptr;
}

// CreateMutexA / CreateEventA: a handle to the object, with the last error telling whether
// the name was taken already (ERROR_ALREADY_EXISTS) or not (ERROR_SUCCESS).
template <class Object>
HANDLE CreateSyncObject(LPCSTR name, ObjectKind kind, void (*initialise)(SyncState&, const void*),
                        const void* context) {
  bool existed = false;
  HANDLE handle =
      SyncObjectHandle<Object>(CreateSyncState(name, kind, initialise, context, &existed));
  if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace zrt
