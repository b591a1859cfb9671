// Heartbeat.h: signals the launcher's heartbeat event at a fixed period on a thread of its own.
#pragma once

#include "win32.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class Heartbeat {
 public:
  Heartbeat(HANDLE event, uint32_t periodMilliseconds);
  ~Heartbeat();  // stops the thread
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;

 private:
  void Beat();

  HANDLE event_;
  uint32_t periodMilliseconds_;
  std::mutex mutex_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  std::thread thread_;
};
