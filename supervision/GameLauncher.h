// GameLauncher: starts the game on the launch thread and supervises it from the main thread.
//
// Launch (main thread) starts the launch thread and waits up to 25 s for the game's process to
// exist. The launch thread waits for the game's end, brings the launcher forward and reports
// the end (ReportGameExit). CheckWatchdog runs at every timer tick of the main thread: it
// terminates a game whose heartbeat has been missing for 60 s and says when the launcher is to
// end.
#pragma once

#include "supervision/Watchdog.h"
#include "supervision/WatchdogKernel.h"
#include "win32.h"

class GameLauncher {
 public:
  explicit GameLauncher(LPCSTR watchdogName = "ZRT_Watchdog",
                        WatchdogKernel& kernel = SystemWatchdogKernel());
  virtual ~GameLauncher();

  // True when the game has been started (or has already run); false when it was not, after
  // a message where there is something to say.
  bool Launch();
  // False once the game's end has been reported: the launcher is to end.
  bool CheckWatchdog();

  Watchdog& GetWatchdog() { return watchdog_; }

  static const DWORD kLaunchTimeoutMilliseconds = 25000;
  static const DWORD kHeartbeatLimitMilliseconds = 60000;

 private:
  bool ReportLaunchFailure(DWORD error);

  HANDLE launchThread_;  // kept open until the process ends
  unsigned launchThreadId_;
  Watchdog watchdog_;
  DWORD firstMissTime_;  // tick of the first check in the current run of misses; 0 = none
  WatchdogKernel& kernel_;
};

// The launch thread's procedure; argument is a LaunchThreadStart (GameLauncher.cpp) that the
// thread owns. Returns 0 after the game has run, or the error of a failed process creation.
unsigned __stdcall LaunchThreadProc(void* argument);
