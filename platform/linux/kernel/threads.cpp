// Threads started by _beginthreadex. A thread's record is held by its handle and by the
// running thread itself; the thread's end stores the exit code and signals the record.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "exceptions.h"
#include "futex.h"
#include "handles.h"

namespace zrt {
namespace {

class ThreadObject final : public KernelObject {
 public:
  explicit ThreadObject(std::function<unsigned()> body) : body_(std::move(body)) {}

  std::atomic<uint32_t>* ChangeCounter() override { return &changes_; }
  Acquisition TryAcquire() override {
    return finished_.load() ? Acquisition::Acquired : Acquisition::NotSignalled;
  }

  DWORD ExitCode() const { return finished_.load() ? exitCode_ : STILL_ACTIVE; }

  // Runs on the new thread.
  void Run() {
    const unsigned code = body_();
    exitCode_ = code;
    finished_.store(true);
    BumpAndWake(&changes_);
  }

  // Filled in by the new thread before _beginthreadex returns.
  std::atomic<uint32_t> systemId{0};

 private:
  std::function<unsigned()> body_;
  std::atomic<uint32_t> changes_{0};
  std::atomic<bool> finished_{false};
  DWORD exitCode_ = 0;
};

void* ThreadMain(void* start) {
  // The thread keeps its own record alive until it has signalled it.
  std::shared_ptr<ThreadObject> self(
      std::move(*static_cast<std::shared_ptr<ThreadObject>*>(start)));
  delete static_cast<std::shared_ptr<ThreadObject>*>(start);
  self->systemId.store(static_cast<uint32_t>(gettid()));
  WakeAll(&self->systemId);
  PrepareThreadForExceptions();  // its own signal stack, so a stack overflow is reported too
  self->Run();
  return nullptr;
}

// Waits until the new thread has published its id: the caller gets it at once, as on Windows.
uint32_t AwaitSystemId(ThreadObject& thread) {
  std::atomic<uint32_t>* id = &thread.systemId;
  uint32_t value;
  while ((value = id->load()) == 0) {
    const uint32_t expected = 0;
    SleepOnCounters(&id, &expected, 1, UINT64_MAX);
  }
  return value;
}

}  // namespace
}  // namespace zrt

namespace zrt {
namespace {

// Starts the thread; its handle, or null with errno set.
HANDLE StartThread(std::function<unsigned()> body, size_t stackSize, unsigned* threadId) {
  auto thread = std::make_shared<ThreadObject>(std::move(body));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const size_t smallest = PTHREAD_STACK_MIN;
  if (stackSize)
    pthread_attr_setstacksize(&attributes, stackSize < smallest ? smallest : stackSize);
  auto* start = new std::shared_ptr<ThreadObject>(thread);
  pthread_t id;
  const int result = pthread_create(&id, &attributes, ThreadMain, start);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    delete start;
    errno = result;
    return nullptr;
  }
  const uint32_t systemId = AwaitSystemId(*thread);
  if (threadId) *threadId = systemId;
  return OpenHandle(thread);
}

}  // namespace
}  // namespace zrt

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(__stdcall* startAddress)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId) {
  // Suspended starts are not offered (nothing here resumes a thread).
  if (!startAddress || (initFlag & CREATE_SUSPENDED)) {
    errno = EINVAL;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(zrt::StartThread(
      [startAddress, argument] { return startAddress(argument); }, stackSize, threadId));
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (!startAddress || (creationFlags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  unsigned id = 0;
  HANDLE thread = zrt::StartThread(
      [startAddress, parameter] { return static_cast<unsigned>(startAddress(parameter)); },
      stackSize, &id);
  if (!thread) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return thread;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  if (thread == GetCurrentThread()) {
    if (exitCode) *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto object = zrt::ObjectAs<zrt::ThreadObject>(thread);
  if (!object || !exitCode) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

// The pseudo-handle that means "the calling thread", as on Windows.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
