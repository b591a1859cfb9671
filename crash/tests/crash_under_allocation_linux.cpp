// Linux only: a program that installs the crash reporter as crash_child does and crashes while
// a second thread allocates in a loop. "signal <n>" sends SIGSEGV to the allocating thread
// once it has run n rounds, so that the signal often finds it inside the C library's
// allocator, holding its lock halfway through a change; "fault <n>" makes the main thread
// write at address 0 after n rounds of the other, and "throw <n>" lets a C++ exception go
// uncaught there.
//
// The program replaces the C library's allocator with one that passes every call on, except
// on a thread that runs the crash path (from the layer's signal handler or from
// std::terminate on): a call there
// ends the process at once with kHeapUsedExitCode. So a report whose path uses the heap
// anywhere (the signal dispatch, the module snapshot, the report's writing, the stack walk)
// fails every time, not only when the allocator happens to be caught halfway.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "crash/CrashReporter.h"
#include "platform/linux/tests/linux_crash_trials.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

constexpr int kHeapUsedExitCode = 113;
constexpr int kNoInterpositionExitCode = 112;

thread_local bool inCrashPath = false;
std::atomic<unsigned> allocatorCalls{0};

void CheckOutsideCrashPath(const char* function) {
  if (!inCrashPath) {
    allocatorCalls.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  zrt::test::EndAtOnce("crash path used the heap: ", function, kHeapUsedExitCode);
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  CheckOutsideCrashPath("malloc");
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  CheckOutsideCrashPath("calloc");
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  CheckOutsideCrashPath("realloc");
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
  CheckOutsideCrashPath("memalign");
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  CheckOutsideCrashPath("aligned_alloc");
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  CheckOutsideCrashPath("posix_memalign");
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : ENOMEM;
}
void free(void* block) {
  if (!block) return;
  CheckOutsideCrashPath("free");
  __libc_free(block);
}
}

static CrashReporter reporter("Crash Child", "ChildCrash.log");

namespace {

struct sigaction layerAction;

// Marks the thread as in the crash path, then hands the signal to the layer's handler.
void OnFault(int signal, siginfo_t* info, void* context) {
  inCrashPath = true;
  layerAction.sa_sigaction(signal, info, context);
}

std::terminate_handler reporterTerminate;

void OnTerminate() {
  inCrashPath = true;
  reporterTerminate();
}

void WatchTheCrashPath() {
  sigaction(SIGSEGV, nullptr, &layerAction);
  struct sigaction watching = layerAction;
  watching.sa_sigaction = OnFault;
  sigaction(SIGSEGV, &watching, nullptr);
  reporterTerminate = std::set_terminate(OnTerminate);
}

std::atomic<unsigned> rounds{0};
std::atomic<DWORD> allocatorThread{0};

// The allocation of a reader of a large file: texts of every length, and now and then a block
// large enough for the allocator to map or to grow its heap.
unsigned __stdcall AllocateForever(void*) {
  allocatorThread.store(GetCurrentThreadId());
  std::vector<std::string> texts;
  for (unsigned round = 1;; ++round) {
    texts.emplace_back(round % 64 == 0 ? 150000 + round % 100000 : 16 + round % 3000, 'm');
    if (texts.size() > 2000) std::vector<std::string>().swap(texts);
    rounds.store(round);
  }
}

int* volatile nowhere = nullptr;

__attribute__((noinline)) void WriteAtZero() {
  asm volatile("" : : "r"(__builtin_frame_address(0)));
  *nowhere = 1;
}

}  // namespace

// The command line ends in "signal <rounds>", "fault <rounds>" or "throw <rounds>".
int main() {
  delete new int;
  if (allocatorCalls.load() == 0) return kNoInterpositionExitCode;
  const std::string commandLine = GetCommandLineA();
  const size_t space = commandLine.rfind(' ');
  if (space == std::string::npos || space == 0) return 2;
  const unsigned wanted =
      static_cast<unsigned>(strtoul(commandLine.c_str() + space + 1, nullptr, 10));
  const auto modeIs = [&](const char* mode) {
    const size_t length = strlen(mode);
    return space >= length && commandLine.compare(space - length, length, mode) == 0;
  };
  WatchTheCrashPath();
  _beginthreadex(nullptr, 0, AllocateForever, nullptr, 0, nullptr);
  while (rounds.load() < wanted || allocatorThread.load() == 0) Sleep(0);
  if (modeIs("signal")) {
    zrt::test::SendFaultSignalToThread(allocatorThread.load());
    Sleep(INFINITE);
  }
  if (modeIs("throw")) throw std::runtime_error("nobody catches this");
  WriteAtZero();
  return 0;
}
