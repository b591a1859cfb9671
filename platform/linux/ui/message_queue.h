// The per-thread message queue behind GetMessageA / PeekMessageA / PostMessageA and the thread
// timers. Internal to platform_ui's core.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "win32.h"

namespace zrt::ui {

using Clock = std::chrono::steady_clock;

// The modifier keys held down with a key typed on the display.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
};

class MessageQueue {
 public:
  explicit MessageQueue(bool isMainThread) : isMainThread_(isMainThread) {}

  void Post(const MSG& msg);
  // Retrieved before every message that waits (the character that a key translates into).
  void PostNext(const MSG& msg);
  // A key typed on the display into the top-level window `received` (main thread's queue). As
  // the system's input queue does, the queue gives it to the window that has the focus when it
  // is retrieved, so that keys typed ahead follow the focus that the keys before them moved.
  void PostKey(const MSG& msg, KeyModifiers modifiers);
  void PostQuit(int exitCode);
  // A call to run on the owning thread (main thread only) at its next retrieval; the caller
  // keeps the function alive until it has run.
  void PostCall(std::function<void()>* call);
  void Wake();

  // One retrieval on the owning thread, as PeekMessageA: runs the waiting calls, then takes a
  // posted message, then WM_QUIT, then a due timer. False when none matches.
  bool Retrieve(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  // Blocks the owning thread until something is posted, a call waits, a timer falls due or
  // Wake is called.
  void Wait();

  // For MsgWaitForMultipleObjects: whether there is input that is new since the thread last
  // looked at its queue (a message posted after the last retrieval, a waiting call, WM_QUIT or
  // a due timer), when the next timer falls due, and a counter that every post and wake
  // increases, for sleeping on it beside kernel objects.
  bool HasNewInput();
  Clock::time_point NextDue();
  std::atomic<uint32_t>* ChangeCounter() { return &changes_; }

  UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
  bool KillTimer(HWND window, UINT_PTR id);
  // At window destruction: the window's timers and waiting messages go with it.
  void ForgetWindow(HWND window);

 private:
  struct Posted {
    MSG msg;
    bool key;                // typed on the display: its window is chosen at retrieval
    KeyModifiers modifiers;  // the key's
  };
  struct Timer {
    HWND window;
    UINT_PTR id;
    std::chrono::milliseconds period;
    TIMERPROC proc;
    Clock::time_point due;
  };

  bool RunCalls();
  bool TakePostedLocked(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool TakeTimerLocked(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool HasWorkLocked() const;
  Clock::time_point NextDueLocked() const;

  const bool isMainThread_;
  std::mutex mutex_;
  std::deque<Posted> posted_;
  std::deque<std::function<void()>*> calls_;
  std::vector<Timer> timers_;
  UINT_PTR nextThreadTimerId_ = 1;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  bool woken_ = false;
  std::atomic<uint32_t> changes_{0};
  unsigned long long posts_ = 0;      // messages ever posted
  unsigned long long postsSeen_ = 0;  // posts_ at the last retrieval
};

MessageQueue& CurrentQueue();       // the calling thread's queue, made on first use
MessageQueue& MainQueue();          // the main thread's queue, from any thread
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);  // null when the thread has none

// Display hooks (fltk_backend.cpp): the main thread with a display waits in the toolkit so
// that X events are handled while it waits.
void DisplayPoll();                        // handles waiting X events, never blocks
void DisplayWait(double seconds);          // handles X events for at most that long
void DisplayWake();                        // from any thread: ends a DisplayWait early
bool DisplayActive();

// Keyboard (input.cpp), at the retrieval of a key typed into the top-level window `received`:
// the window that takes it (the focus window; else `received` while it exists; else none, and
// the key is dropped). Taking it makes the key's modifiers those that GetKeyState reports.
HWND KeyTarget(HWND received);
void TakeKeyModifiers(KeyModifiers modifiers);

}  // namespace zrt::ui
