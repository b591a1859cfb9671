// WaitForSingleObject and WaitForMultipleObjects over the objects' change counters.
#include <cstdint>
#include <memory>
#include <vector>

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

uint64_t DeadlineAfter(DWORD milliseconds) {
  return milliseconds == INFINITE ? UINT64_MAX : MonotonicMs() + milliseconds;
}

// Wait-any: the lowest index that can be taken wins, as on Windows.
DWORD WaitAny(const std::vector<std::shared_ptr<KernelObject>>& objects, DWORD milliseconds) {
  const uint64_t deadline = DeadlineAfter(milliseconds);
  const unsigned count = static_cast<unsigned>(objects.size());
  std::vector<std::atomic<uint32_t>*> counters(count);
  std::vector<uint32_t> seen(count);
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
    const uint64_t now = MonotonicMs();
    if (deadline != UINT64_MAX && now >= deadline) return WAIT_TIMEOUT;
    uint64_t until = deadline;
    if (polling && (until == UINT64_MAX || until - now > kPollingSliceMs))
      until = now + kPollingSliceMs;
    SleepOnCounters(counters.data(), seen.data(), count, until);
  }
}

}  // namespace
}  // namespace zrt

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  // Taking several objects at once atomically across processes is not offered.
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<zrt::KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = zrt::WaitableObjectOf(handles[i]);
    if (!object || !object->ChangeCounter()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return zrt::WaitAny(objects, milliseconds);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}
