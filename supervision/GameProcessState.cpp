/*
 * Guards the finished flag and the game's process handle with one critical section, because the
 * launch thread writes them while the main thread reads them. Each accessor holds a Locked object
 * for its whole body.
 */
#include "supervision/GameProcessState.h"

namespace {

// One entry into the critical section, left on every path.
class Locked {
 public:
  explicit Locked(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~Locked() { LeaveCriticalSection(&section_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

}  // namespace

GameProcessState::GameProcessState() : finished_(false), gameProcess_(nullptr) {
  InitializeCriticalSection(&lock_);
}

GameProcessState::~GameProcessState() { DeleteCriticalSection(&lock_); }

bool GameProcessState::IsFinished() {
  Locked locked(lock_);
  // The return value is copied before locked is destroyed, so the read itself happens inside the
  // section.
  return finished_;
}

void GameProcessState::SetFinished() {
  Locked locked(lock_);
  finished_ = true;
}

HANDLE GameProcessState::GameProcess() {
  Locked locked(lock_);
  return gameProcess_;
}

void GameProcessState::StoreGameProcess(HANDLE process) {
  Locked locked(lock_);
  gameProcess_ = process;
}

HANDLE GameProcessState::TakeGameProcess() {
  Locked locked(lock_);
  // A second call finds null and returns it.
  HANDLE process = gameProcess_;
  gameProcess_ = nullptr;
  return process;
}
