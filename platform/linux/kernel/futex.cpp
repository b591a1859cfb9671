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
constexpr uint64_t kNsPerMs = 1000000;

long WaitVector(std::atomic<uint32_t>* const* counters, const uint32_t* expected, unsigned count,
                uint64_t deadlineMs) {
  if (count > kMaxVector) count = kMaxVector;
  VectorWaiter waiters[kMaxVector];  // only the first count are handed over
  for (unsigned i = 0; i < count; ++i)
    waiters[i] = VectorWaiter{expected[i], reinterpret_cast<uintptr_t>(counters[i]), kFutexSize32, 0};
  KernelTimespec deadline{static_cast<int64_t>(deadlineMs / 1000),
                          static_cast<int64_t>(deadlineMs % 1000) * 1000000};
  return syscall(449 /* futex_waitv */, waiters, count, 0,
                 deadlineMs == UINT64_MAX ? nullptr : &deadline, CLOCK_MONOTONIC);
}

// Kernels without futex_waitv: sleep on the first counter in short slices, so a change of
// any other counter is seen within the slice.
void WaitFirstInSlices(std::atomic<uint32_t>* const* counters, const uint32_t* expected,
                       uint64_t deadlineMs) {
  const uint64_t sliceEnd = MonotonicMs() + 10;
  SleepOnCounter(counters[0], expected[0],
                 (sliceEnd < deadlineMs ? sliceEnd : deadlineMs) * kNsPerMs);
}

}  // namespace

uint64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanoseconds fit 32 bits: no 64-bit division on a 32-bit machine.
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint32_t>(now.tv_nsec) / 1000000u;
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

void SleepOnCounter(std::atomic<uint32_t>* counter, uint32_t expected, uint64_t deadlineNs) {
  // FUTEX_WAIT_BITSET takes an absolute time on the monotonic clock.
  struct timespec deadline {
    static_cast<time_t>(deadlineNs / 1000000000u), static_cast<long>(deadlineNs % 1000000000u)
  };
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(counter), FUTEX_WAIT_BITSET, expected,
          deadlineNs == UINT64_MAX ? nullptr : &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void SleepOnCounters(std::atomic<uint32_t>* const* counters, const uint32_t* expected,
                     unsigned count, uint64_t deadlineMs) {
  static std::atomic<bool> vectorMissing{false};
  if (count == 0) return;
  const uint64_t deadlineNs = deadlineMs == UINT64_MAX ? UINT64_MAX : deadlineMs * kNsPerMs;
  if (count == 1) return SleepOnCounter(counters[0], expected[0], deadlineNs);
  if (!vectorMissing.load(std::memory_order_relaxed)) {
    if (WaitVector(counters, expected, count, deadlineMs) >= 0 || errno != ENOSYS) return;
    vectorMissing.store(true, std::memory_order_relaxed);
  }
  WaitFirstInSlices(counters, expected, deadlineMs);
}

}  // namespace zrt
