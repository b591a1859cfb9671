// GameProcessState: what the launch thread and the main thread share about the game, under
// one critical section taken for single reads and writes.
#pragma once

#include "win32.h"

class GameProcessState {
 public:
  GameProcessState();   // InitializeCriticalSection
  ~GameProcessState();  // DeleteCriticalSection
  GameProcessState(const GameProcessState&) = delete;
  GameProcessState& operator=(const GameProcessState&) = delete;

  // Set once the game's process has ended and its end has been reported; never cleared.
  bool IsFinished();
  void SetFinished();

  HANDLE GameProcess();
  void StoreGameProcess(HANDLE process);
  // Hands the handle over and stores null in one step, so that the caller may close it: no
  // other thread can reach a handle that has left the state.
  HANDLE TakeGameProcess();
  // Calls use(handle) inside the lock when a game process is stored, so the handle stays open
  // for the whole call. use must not take other locks.
  template <typename Use>
  void UseGameProcess(Use use) {
    EnterCriticalSection(&lock_);
    if (gameProcess_ != nullptr) use(gameProcess_);
    LeaveCriticalSection(&lock_);
  }

 private:
  bool finished_;
  HANDLE gameProcess_;
  CRITICAL_SECTION lock_;
};

// The launcher's one state, defined with the other static objects of the application.
extern GameProcessState g_gameProcessState;
