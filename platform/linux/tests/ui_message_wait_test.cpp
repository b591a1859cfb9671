// MsgWaitForMultipleObjects: a wait on kernel objects that a message in the thread's queue
// ends too (unattended back end, no display).
#include <thread>

#include "conformance.h"

namespace {

// Checks what ends a MsgWaitForMultipleObjects call: a signalled object, new input in the calling
// thread's queue, or the timeout. With n objects, results 0 to n - 1 name an object and n names
// the queue. The queue belongs to the thread and outlives a test, so tests that depend on its
// contents call Drain first. Helper threads post a message or set an event while the main thread
// waits without limit, and are joined afterwards.
const zrt_test::UnattendedScript unattended;

// Removes messages without dispatching them; the loop needs no body, as PM_REMOVE does the work.
void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(MessageWait, ASignalledObjectComesFirstThenTheQueue) {
  Drain();
  // Manual-reset events stay signalled after a wait, so events[1] can satisfy two waits in a row
  // and is then reset by hand.
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT));
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  // Two objects occupy results 0 and 1, so the queue answers as 2. The endless wait returns at
  // once because the message is already there and not yet looked at.
  EXPECT_EQ(WAIT_OBJECT_0 + 2, MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT));
  SetEvent(events[1]);
  // The posted message is still unread, yet the result is 1, not 2: a signalled object goes before
  // the queue.
  EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT));
  EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, 0))
      << "without a wake mask the queue does not count";
  ResetEvent(events[1]);
  // Once the thread has looked at its queue, a message still waiting there is not new input.
  MSG msg;
  // PM_NOREMOVE leaves the message in place but marks the input as seen, which is why the next
  // wait times out.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT));
  Drain();
  EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT));
  for (HANDLE event : events) CloseHandle(event);
}

TEST(MessageWait, AMessagePostedByAnotherThreadOrATimerEndsAnEndlessWait) {
  Drain();
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const DWORD self = GetCurrentThreadId();
  // The post may come before or after the wait begins; in both cases it is new input and ends the
  // wait.
  std::thread poster([self] { PostThreadMessageA(self, WM_APP + 3, 0, 0); });
  EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(1, &never, FALSE, INFINITE, QS_ALLINPUT));
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_APP + 3), msg.message);

  // Without a window the requested id is ignored, so the returned one must be kept for KillTimer.
  // WM_TIMER then arrives in the thread's own queue.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  // With no objects the queue's index is 0, so the result is plain WAIT_OBJECT_0.
  EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
  KillTimer(nullptr, timer);
  CloseHandle(never);
}

TEST(MessageWait, AnObjectSetByAnotherThreadEndsTheWaitWithItsIndex) {
  Drain();
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([event] { SetEvent(event); });
  // Result 0 is the event; a message would have given 1.
  EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT));
  setter.join();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)) << "the auto-reset event was taken";
  CloseHandle(event);
}

TEST(MessageWait, BadArgumentsFail) {
  HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(closed);
  EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjects(1, &closed, FALSE, 0, QS_ALLINPUT));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  if (ZRT_ON_LAYER("wait-all is not offered: taking several objects at once across processes "
                   "is not")) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Even one valid event is refused when wait-all is asked for, so the flag itself is rejected,
    // whatever the count.
    EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjects(1, &event, TRUE, 0, QS_ALLINPUT));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    CloseHandle(event);
  }
}

}  // namespace
