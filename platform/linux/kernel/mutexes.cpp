// Mutexes: owned by one thread at a time, recursively. A mutex whose owning thread has ended
// without releasing it (even with its whole process killed) is abandoned: the next waiter
// takes it and gets WAIT_ABANDONED. The owner is known by its system thread id and start
// time, so a recycled thread id is not mistaken for the owner.
// win32.h before the system headers: its _stat64 fields share names with st_atime macros.
#include "futex.h"
#include "handles.h"
#include "sync_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace zrt {
namespace {

// Field 22 of /proc/<tid>/stat, the thread's start time in clock ticks since boot; 0 when the
// thread does not exist.
uint32_t ThreadStartTime(uint32_t tid) {
  char path[48];
  snprintf(path, sizeof path, "/proc/%u/stat", tid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[1024];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return 0;
  text[length] = '\0';
  const char* field = strrchr(text, ')');  // the command name may hold blanks and brackets
  if (!field) return 0;
  for (int number = 2; number < 22 && field; ++number) field = strchr(field + 1, ' ');
  return field ? static_cast<uint32_t>(strtoull(field + 1, nullptr, 10)) : 0;
}

uint32_t CurrentTid() { return static_cast<uint32_t>(gettid()); }

uint32_t CurrentStartTime() {
  thread_local const uint32_t start = ThreadStartTime(CurrentTid());
  return start;
}

void TakeOwnership(SyncState& state) {
  state.recursion = 1;
  state.ownerStart.store(CurrentStartTime());
}

class MutexObject final : public SyncObject {
 public:
  using SyncObject::SyncObject;

  Acquisition TryAcquire() override {
    SyncState& state = State();
    const uint32_t me = CurrentTid();
    uint32_t owner = state.ownerTid.load();
    if (owner == me) {
      ++state.recursion;
      return Acquisition::Acquired;
    }
    if (owner == 0 && state.ownerTid.compare_exchange_strong(owner, me)) {
      TakeOwnership(state);
      return Acquisition::Acquired;
    }
    if (owner != 0 && OwnerIsGone(state, owner) &&
        state.ownerTid.compare_exchange_strong(owner, me)) {
      TakeOwnership(state);
      return Acquisition::Abandoned;
    }
    return Acquisition::NotSignalled;
  }

  // An owner that dies never moves the counter, so its waiters look again now and then.
  bool NeedsPolling() override { return State().ownerTid.load() != 0; }

  bool Release() {
    SyncState& state = State();
    if (state.ownerTid.load() != CurrentTid()) return false;
    if (--state.recursion == 0) {
      state.ownerStart.store(0);
      state.ownerTid.store(0);
      BumpAndWake(&state.changes);
    }
    return true;
  }

 private:
  // A start time of 0 means the owner is still recording it (or could not read it): alive.
  static bool OwnerIsGone(SyncState& state, uint32_t owner) {
    const uint32_t start = state.ownerStart.load();
    if (start == 0 || state.ownerTid.load() != owner) return false;
    return ThreadStartTime(owner) != start;
  }

};

// Runs under the namespace lock, so a new mutex is owned before any other process sees it.
void InitialiseMutex(SyncState& state, const void* context) {
  if (!*static_cast<const bool*>(context)) return;
  state.ownerTid.store(CurrentTid());
  TakeOwnership(state);
}

}  // namespace
}  // namespace zrt

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  // As on Windows, only the creator of a new mutex is granted the initial ownership.
  const bool owned = initialOwner != FALSE;
  return zrt::CreateSyncObject<zrt::MutexObject>(name, zrt::ObjectKind::Mutex,
                                                 zrt::InitialiseMutex, &owned);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return zrt::SyncObjectHandle<zrt::MutexObject>(zrt::OpenSyncState(name, zrt::ObjectKind::Mutex));
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = zrt::ObjectAs<zrt::MutexObject>(mutex);
  if (!object) return FALSE;
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
