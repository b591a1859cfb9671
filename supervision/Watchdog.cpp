#include "Watchdog.h"

#include <cstdio>

Watchdog::Watchdog(LPCSTR baseName, WatchdogKernel& kernel)
    : kernel_(kernel), heartbeatEvent_(nullptr), pauseEvent_(nullptr) {
  heartbeatEvent_ = kernel_.CreateSharedEvent(TRUE, TRUE, baseName);
  char pauseName[64];
  std::snprintf(pauseName, sizeof pauseName, "%s_PAUSE", baseName);  // cut at 63 characters
  pauseEvent_ = kernel_.CreateSharedEvent(TRUE, FALSE, pauseName);
}

Watchdog::~Watchdog() {
  if (heartbeatEvent_ != nullptr) kernel_.CloseHandle(heartbeatEvent_);
  if (pauseEvent_ != nullptr) kernel_.CloseHandle(pauseEvent_);
}

bool Watchdog::IsPaused() {
  return kernel_.WaitForSingleObject(pauseEvent_, kLookMilliseconds) == WAIT_OBJECT_0;
}

void Watchdog::Pause() { kernel_.SetEvent(pauseEvent_); }

bool Watchdog::HeartbeatMissed() {
  if (IsPaused()) return false;
  switch (kernel_.WaitForSingleObject(heartbeatEvent_, kLookMilliseconds)) {
    case WAIT_OBJECT_0:
      kernel_.ResetEvent(heartbeatEvent_);
      return false;
    case WAIT_ABANDONED:
      return false;
    default:  // WAIT_TIMEOUT, or a failed wait
      return true;
  }
}
