/*
 * The thread beats at once and then after each timed wait, until the destructor sets the flag
 * under the mutex, wakes it and joins.
 */
#include "peers/game/Heartbeat.h"

#include <chrono>

Heartbeat::Heartbeat(HANDLE event, uint32_t periodMilliseconds)
    : event_(event), periodMilliseconds_(periodMilliseconds), thread_(&Heartbeat::Beat, this) {}

Heartbeat::~Heartbeat() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopRequested_.notify_all();
  thread_.join();
}

void Heartbeat::Beat() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    SetEvent(event_);
    // The wait releases the mutex, so the destructor can set the flag in mid-period.
    stopRequested_.wait_for(lock, std::chrono::milliseconds(periodMilliseconds_),
                            [this] { return stopping_; });
  }
}
