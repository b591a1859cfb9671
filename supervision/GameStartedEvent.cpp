/*
 * Wraps a kernel event in a shared object; manual reset keeps it set when Signal comes before the
 * wait.
 */
#include "supervision/GameStartedEvent.h"

std::shared_ptr<GameStartedEvent> GameStartedEvent::Create() {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return nullptr;
  return std::shared_ptr<GameStartedEvent>(new GameStartedEvent(event));
}

GameStartedEvent::~GameStartedEvent() { CloseHandle(event_); }

void GameStartedEvent::Signal() { SetEvent(event_); }
