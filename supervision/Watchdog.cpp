/*
 * Creates the two shared events and polls them with short waits. HeartbeatMissed looks at the
 * pause event first and at the heartbeat only when that is clear, so a paused game does not count
 * as silent.
 */
#include "supervision/Watchdog.h"

#include <cstdio>

Watchdog::Watchdog(LPCSTR baseName, WatchdogKernel& kernel)
    : kernel_(kernel), heartbeatEvent_(nullptr), pauseEvent_(nullptr),
      creationError_(ERROR_SUCCESS) {
  heartbeatEvent_ = CreateNamedEvent(TRUE, baseName);
  char pauseName[64];
  std::snprintf(pauseName, sizeof pauseName, "%s_PAUSE", baseName);  // cut at 63 characters
  pauseEvent_ = CreateNamedEvent(FALSE, pauseName);
}

// Manual reset, shared by name; a failure is noted, never read as success.
HANDLE Watchdog::CreateNamedEvent(BOOL initialState, LPCSTR name) {
  HANDLE event = kernel_.CreateSharedEvent(TRUE, initialState, name);
  if (event == INVALID_HANDLE_VALUE) event = nullptr;
  if (event == nullptr && creationError_ == ERROR_SUCCESS) {
    const DWORD error = kernel_.GetLastError();
    // A failure that left error code 0 would make Created report success, so ERROR_INVALID_HANDLE
    // takes its place.
    creationError_ = error != ERROR_SUCCESS ? error : ERROR_INVALID_HANDLE;
  }
  return event;
}

Watchdog::~Watchdog() {
  if (heartbeatEvent_ != nullptr) kernel_.CloseHandle(heartbeatEvent_);
  if (pauseEvent_ != nullptr) kernel_.CloseHandle(pauseEvent_);
}

bool Watchdog::IsPaused(DWORD lookMilliseconds) {
  return kernel_.WaitForSingleObject(pauseEvent_, lookMilliseconds) == WAIT_OBJECT_0;
}

void Watchdog::Pause() { kernel_.SetEvent(pauseEvent_); }

bool Watchdog::HeartbeatMissed() {
  if (IsPaused()) return false;
  switch (kernel_.WaitForSingleObject(heartbeatEvent_, kLookMilliseconds)) {
    case WAIT_OBJECT_0:
      // A wait does not clear a manual-reset event; without this reset one signal would satisfy
      // every later look.
      kernel_.ResetEvent(heartbeatEvent_);
      return false;
    case WAIT_ABANDONED:
      return false;
    default:  // WAIT_TIMEOUT, or a failed wait
      return true;
  }
}
