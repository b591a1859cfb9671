// GameStartedEvent: tells the main thread that the game's process exists.
//
// An unnamed manual-reset event, created clear. The main thread stops waiting for it after
// 25 s, but a late launch thread may still signal it afterwards, so each side holds a shared
// reference and the handle is closed only when both have let go.
#pragma once

#include <memory>

#include "win32.h"

class GameStartedEvent {
 public:
  // The event, or null when the system could not create it.
  static std::shared_ptr<GameStartedEvent> Create();
  ~GameStartedEvent();
  GameStartedEvent(const GameStartedEvent&) = delete;
  GameStartedEvent& operator=(const GameStartedEvent&) = delete;

  HANDLE Handle() const { return event_; }
  void Signal();

 private:
  explicit GameStartedEvent(HANDLE event) : event_(event) {}

  HANDLE event_;
};
