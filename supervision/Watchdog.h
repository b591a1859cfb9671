// Watchdog: the heartbeat and pause events shared with the game.
//
// The game signals the heartbeat (manual reset, created signalled) to show that it is alive,
// and sets the pause event (manual reset, created clear) while it cannot signal. Creating an
// event that the game or another launcher made opens it with its state unchanged. An event
// that cannot be created is noted, so that start-up can refuse to launch a game that it could
// not supervise.
#pragma once

#include "supervision/WatchdogKernel.h"
#include "win32.h"

class Watchdog {
 public:
  // baseName names the heartbeat; the pause event is baseName followed by "_PAUSE".
  explicit Watchdog(LPCSTR baseName, WatchdogKernel& kernel = SystemWatchdogKernel());
  virtual ~Watchdog();  // closes both events
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // False when either event could not be created; CreationError tells why (the first
  // failure's error).
  bool Created() const { return creationError_ == ERROR_SUCCESS; }
  DWORD CreationError() const { return creationError_; }

  // Whether the pause event is set, waiting at most lookMilliseconds for it. The watchdog's
  // checks look for 5 ms; before the game exists nothing else sets the event, so a look then
  // need not wait (GameLauncher::Launch) and sees the same.
  bool IsPaused(DWORD lookMilliseconds = kLookMilliseconds);
  void Pause();
  // True when, with supervision not paused, the game has not signalled since the last look.
  // A heartbeat that is found is consumed: the game has to signal again before the next look.
  bool HeartbeatMissed();

 static const DWORD kLookMilliseconds = 5;

 private:

  HANDLE CreateNamedEvent(BOOL initialState, LPCSTR name);

  WatchdogKernel& kernel_;
  HANDLE heartbeatEvent_;
  HANDLE pauseEvent_;
  DWORD creationError_;  // ERROR_SUCCESS when both events were created
};
