// Critical sections: recursive locks of one process, as on Windows.
#include <mutex>

#include "win32.h"

namespace {
// Keeps a heap-allocated recursive mutex behind each section's impl pointer, so
// InitializeCriticalSection must come before the other calls and DeleteCriticalSection after the
// last.
std::recursive_mutex& LockOf(LPCRITICAL_SECTION section) {
  return *static_cast<std::recursive_mutex*>(section->impl);
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->impl = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { LockOf(section).lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { LockOf(section).unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  // The mutex must be unlocked by now.
  delete &LockOf(section);
  section->impl = nullptr;
}
