/*
 * Puts threads to sleep until one of several 32-bit counters moves or a monotonic deadline passes.
 * A waiter passes the counter values it last saw, and the kernel sleeps only while they still
 * match, so a bump made just before the sleep is not lost. Sleeping reports no reason for its
 * return, so callers must recheck their condition and loop.
 */
#include "futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace zrt {
namespace {

// The vectored futex wait of Linux 5.16 and later, as the kernel's uapi header lays it out.
struct VectorWaiter {
  uint64_t value;
  uint64_t address;
  uint32_t flags;
  uint32_t reserved;
};
struct KernelTimespec {
  int64_t seconds;
  int64_t nanoseconds;
};
constexpr uint32_t kFutexSize32 = 0x02;
constexpr unsigned kMaxVector = 128;

long WaitVector(std::atomic<uint32_t>* const* counters, const uint32_t* expected, unsigned count,
                uint64_t deadlineMs) {
  VectorWaiter waiters[kMaxVector] = {};
  for (unsigned i = 0; i < count && i < kMaxVector; ++i) {
    waiters[i].value = expected[i];
    waiters[i].address = reinterpret_cast<uintptr_t>(counters[i]);
    waiters[i].flags = kFutexSize32;
  }
  // The deadline is absolute: 12345 ms becomes 12 s and 345000000 ns.
  KernelTimespec deadline{static_cast<int64_t>(deadlineMs / 1000),
                          static_cast<int64_t>(deadlineMs % 1000) * 1000000};
  return syscall(449 /* futex_waitv */, waiters, count < kMaxVector ? count : kMaxVector, 0,
                 deadlineMs == UINT64_MAX ? nullptr : &deadline, CLOCK_MONOTONIC);
}

// Kernels without futex_waitv: sleep on the first counter in short slices, so a change of
// any other counter is seen within the slice.
void WaitFirstInSlices(std::atomic<uint32_t>* const* counters, const uint32_t* expected,
                       unsigned count, uint64_t deadlineMs) {
  const uint64_t now = MonotonicMs();
  uint64_t sliceMs = count > 1 ? 10 : 1000;
  // FUTEX_WAIT takes a relative timeout, so with 3 ms left the slice shrinks from 10 to 3.
  if (deadlineMs != UINT64_MAX && deadlineMs - now < sliceMs) sliceMs = deadlineMs - now;
  struct timespec slice {
    static_cast<time_t>(sliceMs / 1000), static_cast<long>(sliceMs % 1000) * 1000000
  };
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(counters[0]), FUTEX_WAIT, expected[0], &slice,
          nullptr, 0);
}

}  // namespace

uint64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void WakeAll(std::atomic<uint32_t>* word) {
  // Without FUTEX_PRIVATE_FLAG the wake also reaches waiters in other processes that share this
  // memory.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void BumpAndWake(std::atomic<uint32_t>* counter) {
  // The increment must come first: a thread about to sleep on the old value then fails the
  // kernel's comparison instead of missing the wake.
  counter->fetch_add(1);
  WakeAll(counter);
}

void SleepOnCounters(std::atomic<uint32_t>* const* counters, const uint32_t* expected,
                     unsigned count, uint64_t deadlineMs) {
  static std::atomic<bool> vectorMissing{false};
  if (count == 0) return;
  if (deadlineMs != UINT64_MAX && MonotonicMs() >= deadlineMs) return;
  if (!vectorMissing.load(std::memory_order_relaxed)) {
    // Only ENOSYS falls through to slices; a wake, changed value, signal or timeout returns to the
    // caller.
    if (WaitVector(counters, expected, count, deadlineMs) >= 0 || errno != ENOSYS) return;
    vectorMissing.store(true, std::memory_order_relaxed);
  }
  WaitFirstInSlices(counters, expected, count, deadlineMs);
}

}  // namespace zrt
