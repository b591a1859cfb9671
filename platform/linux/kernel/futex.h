// Blocking on change counters (see KernelObject::ChangeCounter). The counters may live in
// memory shared between processes, so the futexes are of the shared kind.
#pragma once

#include <atomic>
#include <cstdint>

namespace zrt {

// Increases the counter and wakes every thread, in any process, sleeping on it.
void BumpAndWake(std::atomic<uint32_t>* counter);

// Wakes every thread sleeping on a word whose value the caller has already changed.
void WakeAll(std::atomic<uint32_t>* word);

// Sleeps until one of the counters differs from its expected value or until deadlineMs on
// the monotonic clock (MonotonicMs) passes; may also return early (signals, spurious wakes).
// Callers re-check their objects after every return.
void SleepOnCounters(std::atomic<uint32_t>* const* counters, const uint32_t* expected,
                     unsigned count, uint64_t deadlineMs);

// The same for one counter, with a deadline in nanoseconds on the monotonic clock
// (UINT64_MAX: none); one system call, which also ends at once when the counter has moved.
void SleepOnCounter(std::atomic<uint32_t>* counter, uint32_t expected, uint64_t deadlineNs);

// Milliseconds on the monotonic clock, the clock of std::chrono::steady_clock too.
uint64_t MonotonicMs();

}  // namespace zrt
