// Watchdog: the heartbeat and pause events shared with the game.
//
// The game signals the heartbeat (manual reset, created signalled) to show that it is alive,
// and sets the pause event (manual reset, created clear) while it cannot signal. Creating an
// event that the game or another launcher made opens it with its state unchanged.
#pragma once

#include "WatchdogKernel.h"
#include "win32.h"

class Watchdog {
 public:
  // baseName names the heartbeat; the pause event is baseName followed by "_PAUSE".
  explicit Watchdog(LPCSTR baseName, WatchdogKernel& kernel = SystemWatchdogKernel());
  virtual ~Watchdog();  // closes both events
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  bool IsPaused();
  void Pause();
  // True when, with supervision not paused, the game has not signalled since the last look.
  // A heartbeat that is found is consumed: the game has to signal again before the next look.
  bool HeartbeatMissed();

 private:
  static const DWORD kLookMilliseconds = 5;

  WatchdogKernel& kernel_;
  HANDLE heartbeatEvent_;
  HANDLE pauseEvent_;
};
