// WaitForSingleObject and WaitForMultipleObjects over the objects' change counters.
#include <cstdint>
#include <memory>

#include "futex.h"
#include "handles.h"

namespace zrt {
namespace {

// A mutex whose owner may die unseen is looked at again this often while it is waited on.
constexpr uint64_t kPollingSliceMs = 200;

// What the pseudo handles of the current process and thread stand for in a wait: a process or
// thread never sees itself end, so the wait lasts its time-out, as on Windows.
class CurrentProcessOrThread : public KernelObject {
 public:
  std::atomic<uint32_t>* ChangeCounter() override { return &never_; }

 private:
  std::atomic<uint32_t> never_{0};
};

std::shared_ptr<KernelObject> WaitableObjectOf(HANDLE handle) {
  if (handle == GetCurrentProcess() || handle == GetCurrentThread()) {
    static const auto self = std::make_shared<CurrentProcessOrThread>();
    return self;
  }
  return ObjectOf(handle);
}

// Wait-any: the lowest index that can be taken wins, as on Windows. Everything lives on the
// stack: a wait is the watchdog's every tick, and allocates nothing. The clock is read only
// once the objects have been found not signalled, so a wait that takes an object at once (the
// watchdog's look at a heartbeat the game has given) reads none; the time-out counts from there.
DWORD WaitAny(const std::shared_ptr<KernelObject>* objects, unsigned count, DWORD milliseconds) {
  uint64_t deadline = 0;  // set before the first sleep
  std::atomic<uint32_t>* counters[MAXIMUM_WAIT_OBJECTS];
  uint32_t seen[MAXIMUM_WAIT_OBJECTS];
  for (unsigned i = 0; i < count; ++i) counters[i] = objects[i]->ChangeCounter();
  for (;;) {
    // Counters are read before the objects are tried, so a change in between ends the sleep.
    for (unsigned i = 0; i < count; ++i) seen[i] = counters[i]->load();
    bool polling = false;
    for (unsigned i = 0; i < count; ++i) {
      switch (objects[i]->TryAcquire()) {
        case Acquisition::Acquired:
          return WAIT_OBJECT_0 + i;
        case Acquisition::Abandoned:
          return WAIT_ABANDONED + i;
        case Acquisition::NotSignalled:
          polling = polling || objects[i]->NeedsPolling();
          break;
      }
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;  // a look
    const uint64_t now = MonotonicMs();
    if (deadline == 0)
      deadline = milliseconds == INFINITE ? UINT64_MAX : now + milliseconds;
    else if (deadline != UINT64_MAX && now >= deadline)
      return WAIT_TIMEOUT;
    uint64_t until = deadline;
    if (polling && (until == UINT64_MAX || until - now > kPollingSliceMs))
      until = now + kPollingSliceMs;
    SleepOnCounters(counters, seen, count, until);
  }
}

// The waitable object behind a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> WaitableOrFail(HANDLE handle) {
  auto object = WaitableObjectOf(handle);
  if (object && object->ChangeCounter()) return object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace
}  // namespace zrt

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  // Taking several objects at once atomically across processes is not offered.
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<zrt::KernelObject> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = zrt::WaitableOrFail(handles[i]);
    if (!objects[i]) return WAIT_FAILED;
  }
  return zrt::WaitAny(objects, count, milliseconds);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  const std::shared_ptr<zrt::KernelObject> waitable = zrt::WaitableOrFail(object);
  return waitable ? zrt::WaitAny(&waitable, 1, milliseconds) : WAIT_FAILED;
}
