// Linux layer, in place of the system (win32_user.h).
// Per-thread message queues and thread timers.
//
// A queue is made on a thread's first call. Timers are not threads of their own: a queue
// knows when its next timer falls due and waits exactly until then, and WM_TIMER is made at
// retrieval, so an idle loop sleeps in the kernel and a timer never piles up messages.
#include "message_queue.h"

#include <algorithm>
#include <condition_variable>
#include <map>

#include "../kernel/futex.h"
#include "ui_core.h"
#include "window_core.h"

namespace zrt::ui {

namespace {

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

// Window filter of GetMessageA / PeekMessageA: null takes every message, -1 only thread
// messages, a window its own messages and those of its descendants.
bool WindowMatches(HWND messageWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  for (HWND w = messageWindow; w != nullptr; w = ParentOf(w)) {
    if (w == filter) return true;
  }
  return false;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();  // when it is made, on the clock of GetTickCount, as on Windows
  return msg;
}

std::mutex registryMutex;
std::map<DWORD, std::weak_ptr<MessageQueue>>& Registry() {  // never destroyed, as the queues
  static auto* registry = new std::map<DWORD, std::weak_ptr<MessageQueue>>();
  return *registry;
}

// The calling thread's queue; the entry leaves the registry when the thread ends.
struct ThreadQueue {
  std::shared_ptr<MessageQueue> queue;
  DWORD threadId = 0;
  ~ThreadQueue() {
    if (!queue) return;
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry().erase(threadId);
  }
};

std::shared_ptr<MessageQueue> MainQueuePtr() {
  // Never destroyed: other threads may still post to it while the process ends.
  static auto* queue = new std::shared_ptr<MessageQueue>(std::make_shared<MessageQueue>(true));
  return *queue;
}

}  // namespace

MessageQueue& MainQueue() { return *MainQueuePtr(); }

MessageQueue& CurrentQueue() {
  thread_local ThreadQueue own;
  if (!own.queue) {
    own.queue = IsMainThread() ? MainQueuePtr() : std::make_shared<MessageQueue>(false);
    own.threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry()[own.threadId] = own.queue;
  }
  return *own.queue;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto found = Registry().find(threadId);
  return found == Registry().end() ? nullptr : found->second.lock();
}

void MessageQueue::Post(const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(Posted{msg, false, {}});
    ++posts_;
  }
  Wake();
}

void MessageQueue::PostNext(const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_front(Posted{msg, false, {}});
    ++posts_;
  }
  Wake();
}

void MessageQueue::PostKey(const MSG& msg, KeyModifiers modifiers) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(Posted{msg, true, modifiers});
    ++posts_;
  }
  Wake();
}

void MessageQueue::PostQuit(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitPosted_ = true;
    quitCode_ = exitCode;
  }
  Wake();
}

void MessageQueue::PostCall(std::function<void()>* call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  Wake();
}

void MessageQueue::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  BumpAndWake(&changes_);
  if (isMainThread_ && DisplayActive()) DisplayWake();
}

bool MessageQueue::HasNewInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  return posts_ != postsSeen_ || quitPosted_ || !calls_.empty() || NextDueLocked() <= Clock::now();
}

Clock::time_point MessageQueue::NextDue() {
  std::lock_guard<std::mutex> lock(mutex_);
  return NextDueLocked();
}

bool MessageQueue::RunCalls() {
  bool ran = false;
  for (;;) {
    std::function<void()>* call = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return ran;
      call = calls_.front();
      calls_.pop_front();
    }
    (*call)();
    ran = true;
  }
}

bool MessageQueue::TakePostedLocked(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                                    bool remove) {
  for (auto it = posted_.begin(); it != posted_.end();) {
    MSG candidate = it->msg;
    if (it->key && !(candidate.hwnd = KeyTarget(it->msg.hwnd))) {
      it = posted_.erase(it);  // no window is left to take the key
      continue;
    }
    if (!InRange(candidate.message, filterMin, filterMax) ||
        !WindowMatches(candidate.hwnd, window)) {
      ++it;
      continue;
    }
    *msg = candidate;
    if (remove) {
      if (it->key) TakeKeyModifiers(it->modifiers);
      posted_.erase(it);
    }
    return true;
  }
  if (quitPosted_ && InRange(WM_QUIT, filterMin, filterMax)) {
    *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0);
    if (remove) quitPosted_ = false;
    return true;
  }
  return false;
}

bool MessageQueue::TakeTimerLocked(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                                   bool remove) {
  if (timers_.empty() || !InRange(WM_TIMER, filterMin, filterMax)) return false;
  const auto now = Clock::now();
  for (Timer& timer : timers_) {
    if (timer.due > now || !WindowMatches(timer.window, window)) continue;
    *msg = MakeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
    // The next period starts now, as on Windows: a late loop gets one tick, not a burst.
    if (remove) timer.due = now + timer.period;
    return true;
  }
  return false;
}

bool MessageQueue::Retrieve(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (isMainThread_ && DisplayActive()) DisplayPoll();
  bool callsWaiting = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    postsSeen_ = posts_;  // what waits now is no longer new input
    callsWaiting = !calls_.empty();
  }
  if (callsWaiting) RunCalls();
  std::lock_guard<std::mutex> lock(mutex_);
  return TakePostedLocked(msg, window, filterMin, filterMax, remove) ||
         TakeTimerLocked(msg, window, filterMin, filterMax, remove);
}

// A timer that is already due needs no look at the clock here: the sleep below ends at once at
// a deadline that has passed.
bool MessageQueue::HasWorkLocked() const {
  return woken_ || quitPosted_ || !posted_.empty() || !calls_.empty();
}

Clock::time_point MessageQueue::NextDueLocked() const {
  auto next = Clock::time_point::max();
  for (const Timer& timer : timers_) next = std::min(next, timer.due);
  return next;
}

void MessageQueue::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Read before the queue is looked at: whatever is posted or woken after the look moves it,
  // and the sleep below then ends at once.
  const uint32_t seen = changes_.load();
  const auto next = NextDueLocked();
  if (!HasWorkLocked()) {
    lock.unlock();
    if (isMainThread_ && DisplayActive()) {
      // Without a timer the toolkit still wakes at least once a minute; a posted message
      // wakes it at once through DisplayWake.
      double seconds = 60.0;
      if (next != Clock::time_point::max()) {
        seconds = std::chrono::duration<double>(next - Clock::now()).count();
        seconds = std::max(0.0, std::min(seconds, 60.0));
      }
      DisplayWait(seconds);
    } else {
      // One system call: the sleep ends when the next timer falls due or the queue changes.
      const uint64_t dueNs =
          next == Clock::time_point::max()
              ? UINT64_MAX
              : static_cast<uint64_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch())
                        .count());
      SleepOnCounter(&changes_, seen, dueNs);
    }
    lock.lock();
  }
  woken_ = false;
}

UINT_PTR MessageQueue::SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  elapse = std::max(elapse, USER_TIMER_MINIMUM);
  const auto period = std::chrono::milliseconds(elapse);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window == nullptr) {
      // A thread timer: a new id each time, unless an existing one is named.
      bool exists = false;
      for (const Timer& timer : timers_) exists = exists || (!timer.window && timer.id == id);
      if (!exists) id = nextThreadTimerId_++;
    }
    bool replaced = false;
    for (Timer& timer : timers_) {
      if (timer.window == window && timer.id == id) {
        timer = Timer{window, id, period, proc, Clock::now() + period};
        replaced = true;
      }
    }
    if (!replaced) timers_.push_back(Timer{window, id, period, proc, Clock::now() + period});
  }
  Wake();  // the owner may be waiting for a later deadline
  return id;
}

bool MessageQueue::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void MessageQueue::ForgetWindow(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [window](const Timer& timer) { return timer.window == window; }),
                timers_.end());
  // A typed key stays: the focus window, which may be another, takes it.
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [window](const Posted& posted) {
                                 return !posted.key && posted.msg.hwnd == window;
                               }),
                posted_.end());
}

void WakeMainThread() { MainQueue().Wake(); }

void RunOnMainThread(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::function<void()> call = [&] {
    work();
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneChanged.notify_all();
  };
  MainQueue().PostCall(&call);
  std::unique_lock<std::mutex> lock(doneMutex);
  doneChanged.wait(lock, [&] { return done; });
}

}  // namespace zrt::ui

using zrt::ui::CurrentQueue;

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) return FALSE;
  return CurrentQueue().Retrieve(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) return FALSE;
  if (window != nullptr && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto& queue = CurrentQueue();
  while (!queue.Retrieve(msg, window, filterMin, filterMax, true)) queue.Wait();
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  CurrentQueue().Wait();
  return TRUE;
}

void PostQuitMessage(int exitCode) { CurrentQueue().PostQuit(exitCode); }

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const MSG msg = zrt::ui::MakeMessage(window, message, wParam, lParam);
  if (window == nullptr) {
    CurrentQueue().Post(msg);  // a null window posts to the calling thread, as on Windows
    return TRUE;
  }
  // Windows live on the main thread, so their messages go to its queue.
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  zrt::ui::MainQueue().Post(msg);
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto queue = zrt::ui::QueueOfThread(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  queue->Post(zrt::ui::MakeMessage(nullptr, message, wParam, lParam));
  return TRUE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  if (window != nullptr) {
    if (!zrt::ui::IsMainThread() || !IsWindow(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    zrt::ui::MainQueue().SetTimer(window, id, elapse, timerProc);
    return id == 0 ? 1 : id;
  }
  return CurrentQueue().SetTimer(nullptr, id, elapse, timerProc);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& queue = window != nullptr ? zrt::ui::MainQueue() : CurrentQueue();
  return queue.KillTimer(window, id) ? TRUE : FALSE;
}
