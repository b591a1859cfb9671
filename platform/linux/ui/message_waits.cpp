// Linux layer, in place of the system (win32_user.h).
// MsgWaitForMultipleObjects: a wait on kernel objects that also ends when new input reaches the
// calling thread's queue. Both sides bump change counters, so the thread sleeps on
// all of them at once in the kernel.
#include <algorithm>
#include <memory>
#include <vector>

#include "../kernel/futex.h"
#include "../kernel/handles.h"
#include "message_queue.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

// With a display the main thread's queue is also fed by X events, which only a poll of the
// toolkit turns into messages; it looks this often.
constexpr uint64_t kDisplaySliceMs = 20;

uint64_t MsUntil(Clock::time_point when) {
  if (when == Clock::time_point::max()) return UINT64_MAX;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return MonotonicMs() + static_cast<uint64_t>(std::max<long long>(0, left.count()));
}

}  // namespace
}  // namespace zrt::ui

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles) || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<zrt::KernelObject>> objects;
  std::vector<std::atomic<uint32_t>*> counters;
  for (DWORD i = 0; i < count; ++i) {
    auto object = zrt::ObjectOf(handles[i]);
    if (!object || !object->ChangeCounter()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    counters.push_back(object->ChangeCounter());
    objects.push_back(std::move(object));
  }
  zrt::ui::MessageQueue& queue = zrt::ui::CurrentQueue();
  const bool watchQueue = (wakeMask & QS_ALLINPUT) != 0;
  if (watchQueue) counters.push_back(queue.ChangeCounter());
  const bool display = zrt::ui::IsMainThread() && zrt::ui::DisplayActive();
  const uint64_t deadline =
      milliseconds == INFINITE ? UINT64_MAX : zrt::MonotonicMs() + milliseconds;
  std::vector<uint32_t> seen(counters.size());
  for (;;) {
    // Counters first, then the objects and the queue, so a change in between ends the sleep.
    for (size_t i = 0; i < counters.size(); ++i) seen[i] = counters[i]->load();
    if (count) {
      const DWORD ready = WaitForMultipleObjects(count, handles, FALSE, 0);
      if (ready != WAIT_TIMEOUT) return ready;
    }
    if (display) zrt::ui::DisplayPoll();
    if (watchQueue && queue.HasNewInput()) return WAIT_OBJECT_0 + count;
    const uint64_t now = zrt::MonotonicMs();
    if (now >= deadline) return WAIT_TIMEOUT;
    uint64_t until = deadline;
    if (watchQueue) until = std::min(until, zrt::ui::MsUntil(queue.NextDue()));
    if (display) until = std::min(until, now + zrt::ui::kDisplaySliceMs);
    zrt::SleepOnCounters(counters.data(), seen.data(), static_cast<unsigned>(counters.size()),
                         until);
  }
}
