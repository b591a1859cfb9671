// Named objects, waits, mutexes, events, threads and critical sections.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "conformance.h"

namespace {

using zrt_test::Finish;
using zrt_test::Helper;
using zrt_test::KernelTest;
using zrt_test::Start;

// Drives the layer's kernel objects through the Win32 calls and compares results and last errors
// with what Windows gives. Most tests put an object into a known state and read it back with a
// zero time-out wait, which never blocks. The cross-process tests pass a child its steps as words
// on the command line and meet it through named events, which have to exist before the child
// starts. The thread tests hand a small struct on the test's own stack to a thread procedure, and
// wait for the thread before reading what it left there.
class SyncTest : public KernelTest {
 protected:
  // Manual reset, so one set stays visible to repeated waits and to several waiters until
  // ResetEvent. The last error is left as CreateEventA set it, and callers read it to tell a new
  // object from an existing one.
  static HANDLE ManualEvent(const char* name, BOOL initial = FALSE) {
    return CreateEventA(nullptr, TRUE, initial, name);
  }
  std::string SyncHelper() const { return Helper("child_sync"); }

};

// --- named objects across processes -----------------------------------------------------------

TEST_F(SyncTest, TwoProcessesRacingForOneMutexNameExactlyOneSeesItNew) {
  // A single round could pass by luck of timing, so the race is run 30 times, with the round
  // number in each name to keep rounds apart.
  for (int round = 0; round < 30; ++round) {
    const std::string r = std::to_string(round);
    HANDLE go = ManualEvent(("go" + r).c_str());
    HANDLE done = ManualEvent(("done" + r).c_str());
    HANDLE ready[2] = {ManualEvent(("ready0-" + r).c_str()), ManualEvent(("ready1-" + r).c_str())};
    HANDLE racers[2];
    for (int i = 0; i < 2; ++i) {
      // In round 5 racer 0 gets "open-event go5 wait go5 mutex race5 open-event ready0-5 set
      // ready0-5 open-event done5 wait done5 exit-existed". The wait on done keeps each racer, and
      // so its mutex handle, alive until both have tried the name; if one ended earlier the name
      // could vanish and both would see it new.
      const std::string steps = "child_sync open-event go" + r + " wait go" + r + " mutex race" +
                                r + " open-event ready" + std::to_string(i) + "-" + r +
                                " set ready" + std::to_string(i) + "-" + r + " open-event done" +
                                r + " wait done" + r + " exit-existed";
      racers[i] = Start(SyncHelper(), steps);
      ASSERT_NE(racers[i], nullptr) << GetLastError();
    }
    SetEvent(go);
    for (int i = 0; i < 2; ++i) {
      HANDLE readyOrEnded[2] = {ready[i], racers[i]};  // a racer that fails ends early
      // The ready event comes first because the lowest signalled index is reported. The message,
      // with its Finish call, is evaluated only when the assertion fails, so the racer's handle is
      // still open for the Finish below.
      ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, 60000), WAIT_OBJECT_0)
          << "round " << round << ", racer " << i << " ended with " << Finish(racers[i]);
    }
    // Set only after both racers have reported ready, that is, after both have been through the
    // mutex step.
    SetEvent(done);
    const DWORD first = Finish(racers[0]), second = Finish(racers[1]);
    // Either racer may win, so the codes are compared without regard to order; two winners would
    // give {0, 0} and fail.
    std::multiset<DWORD> codes{first, second};
    EXPECT_EQ(codes, (std::multiset<DWORD>{0, ERROR_ALREADY_EXISTS})) << "round " << round;
    for (HANDLE h : {go, done, ready[0], ready[1]}) CloseHandle(h);
  }
}

TEST_F(SyncTest, AnEventOpenedByASecondProcessKeepsItsStateAndSeesSetAndReset) {
  for (const char* open : {"event", "open-event"}) {
    SCOPED_TRACE(open);
    HANDLE shared = ManualEvent("shared", TRUE);
    HANDLE ack = ManualEvent("ack");
    // The child checks the initial state, resets shared, reports through ack, then blocks on
    // shared until the parent sets it, and looks at ack last.
    const std::string steps = std::string("child_sync ") + open +
                              " shared signalled shared reset shared open-event ack set ack "
                              "wait shared unsignalled ack";
    HANDLE child = Start(SyncHelper(), steps);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(WaitForSingleObject(ack, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(shared, 0), WAIT_TIMEOUT);  // the child's reset
    // Has to come before the set of shared: the child looks at ack as soon as its wait ends, and
    // the other order would be a race.
    ResetEvent(ack);
    SetEvent(shared);  // releases the child's wait
    EXPECT_EQ(Finish(child), 0u);
    CloseHandle(shared);
    CloseHandle(ack);
  }
}

TEST_F(SyncTest, CreatingAnExistingNameOpensItAndSaysSo) {
  HANDLE first = ManualEvent("twice", TRUE);
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "twice");  // settings of the first stay
  // The call returns a usable handle either way; only the last error tells opening from creating,
  // so it is read before any other call can change it.
  ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The second call asked for an unsignalled auto-reset event. This wait succeeds because the
  // first call's signalled state stands, and the next one because no wait consumes it.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still manual reset
  // Mutexes and events share the namespace.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "twice"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "twice"), nullptr);
  CloseHandle(first);
  CloseHandle(second);
  // A name lasts as long as some handle to its object is open, so it is gone only now that both
  // are closed.
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "twice"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// --- events and waits --------------------------------------------------------------------------

TEST_F(SyncTest, ASetReleasesEveryWaitOfAManualEventAndOneOfAnAutoEvent) {
  // The second wait follows a single set: a manual event still answers it, while an auto event was
  // consumed by the first wait and times out. Each kind is tried unnamed and named.
  struct Case {
    BOOL manual;
    const char* name;
    DWORD secondWait;
  };
  for (const Case& c : {Case{TRUE, nullptr, WAIT_OBJECT_0}, Case{FALSE, nullptr, WAIT_TIMEOUT},
                        Case{TRUE, "manual", WAIT_OBJECT_0}, Case{FALSE, "auto", WAIT_TIMEOUT}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    HANDLE event = CreateEventA(nullptr, c.manual, FALSE, c.name);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    // For an auto event this resets what the first wait has already reset, which still counts as
    // success.
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST_F(SyncTest, WaitAnyReportsTheLowestSignalledIndex) {
  // Events are set in the order listed, but the order must not matter: {2, 1, 0, 3} still reports
  // index 0.
  struct Case {
    std::vector<int> signalled;
    DWORD expected;
  };
  const std::vector<Case> cases = {{{1, 3}, WAIT_OBJECT_0 + 1},
                                   {{0, 2}, WAIT_OBJECT_0},
                                   {{3}, WAIT_OBJECT_0 + 3},
                                   {{2, 1, 0, 3}, WAIT_OBJECT_0},
                                   {{}, WAIT_TIMEOUT}};
  for (const Case& c : cases) {
    HANDLE events[4];
    // Odd indexes get names and even ones do not, so each wait mixes both kinds in one array.
    for (int i = 0; i < 4; ++i)
      events[i] = CreateEventA(nullptr, TRUE, FALSE,
                               i % 2 ? ("named" + std::to_string(i)).c_str() : nullptr);
    for (int i : c.signalled) SetEvent(events[i]);
    EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, 20), c.expected);
    for (HANDLE event : events) CloseHandle(event);
  }
}

TEST_F(SyncTest, TimeOutsAreHonoured) {
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, "never");
  HANDLE local = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[2] = {never, local};
  for (DWORD ms : {0ul, 30ul, 250ul}) {
    // A count of 1 waits on the named event alone, a count of 2 on the named and the unnamed one
    // together.
    for (DWORD count : {1ul, 2ul}) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(WaitForMultipleObjects(count, both, FALSE, ms), WAIT_TIMEOUT);
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      // The elapsed time is cut to whole milliseconds, so one less is allowed. The cast to a
      // signed type matters for a time-out of 0: the bound becomes -1, where unsigned arithmetic
      // would wrap to a huge number.
      EXPECT_GE(elapsed, static_cast<long long>(ms) - 1) << ms;
      EXPECT_LT(elapsed, static_cast<long long>(ms) + 1000) << ms;  // generous on a loaded host
    }
  }
  CloseHandle(never);
  CloseHandle(local);
}

TEST_F(SyncTest, WaitsOnTheCurrentProcessAndThreadLastTheirTimeOut) {
  for (HANDLE self : {GetCurrentProcess(), GetCurrentThread()}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(self, 100), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(99));
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE pair[2] = {self, event};
    // The running process or thread at index 0 is not signalled, so the event at index 1 answers.
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_OBJECT_0 + 1);
    CloseHandle(event);
  }
}

TEST_F(SyncTest, WaitsOnNullClosedOrUnwaitableHandlesFail) {
  // The good one first: the system may give a closed handle's value to the next new object.
  HANDLE good = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), closed, reinterpret_cast<HANDLE>(0x7ff0)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The good event is signalled and stands first, yet the wait must fail: one bad handle spoils
    // the whole array.
    HANDLE pair[2] = {good, bad};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
  }
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_FALSE(CloseHandle(closed));
  // A count of zero is a failure rather than a time-out.
  EXPECT_EQ(WaitForMultipleObjects(0, &good, FALSE, 0), WAIT_FAILED);
  CloseHandle(good);
}

TEST_F(SyncTest, AnEventCallOnAMutexAndAMutexCallOnAnEventFail) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Owned from the start, so the first ReleaseMutex at the end succeeds and shows that the wrong
  // calls did not disturb the ownership.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  const struct {
    const char* call;
    decltype(&SetEvent) run;  // SetEvent, ResetEvent and ReleaseMutex share one type
    HANDLE wrong;
  } cases[] = {{"SetEvent", SetEvent, mutex},
               {"ResetEvent", ResetEvent, mutex},
               {"ReleaseMutex", ReleaseMutex, event}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.run(c.wrong)) << c.call;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.call;
  }
  // Each object is left as it was, and its own calls still work.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex)) << "owned once, released once";
  CloseHandle(event);
  CloseHandle(mutex);
}

// --- mutexes, threads, critical sections ------------------------------------------------------

struct MutexProbe {
  // Set by the caller; ProbeMutex fills in the other fields.
  HANDLE mutex;
  DWORD waitResult;
  BOOL released;
  // Meaningful only when released is FALSE, since it is read after a successful release too.
  DWORD releaseError;
};

// Tries the mutex from a thread that does not own it: first a release, whose error is saved before
// the wait can change it, then a wait that does not block.
unsigned __stdcall ProbeMutex(void* argument) {
  auto* probe = static_cast<MutexProbe*>(argument);
  probe->released = ReleaseMutex(probe->mutex);  // not the owner
  probe->releaseError = GetLastError();
  probe->waitResult = WaitForSingleObject(probe->mutex, 0);
  // Given back at once, or the thread would end as owner and leave the mutex abandoned for the
  // next waiter.
  if (probe->waitResult == WAIT_OBJECT_0) ReleaseMutex(probe->mutex);
  return 0;
}

// The wait's result becomes the exit code, which lets the test check that the thread really got
// the mutex.
unsigned __stdcall TakeAndQuit(void* mutex) {
  return WaitForSingleObject(static_cast<HANDLE>(mutex), 0);  // ends still owning it
}

// Returns the result of waiting for the thread, not for the mutex. The probe may be read only
// after WAIT_OBJECT_0, so callers assert that first; it must also outlive the thread.
DWORD ProbeFromAnotherThread(MutexProbe& probe) {
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeMutex, &probe, 0, nullptr));
  const DWORD result = WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  return result;
}

TEST_F(SyncTest, AMutexIsOwnedRecursivelyByOneThreadAndAbandonedWhenItsOwnerEnds) {
  for (const char* name : {static_cast<const char*>(nullptr), "owned"}) {
    SCOPED_TRACE(name ? name : "unnamed");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(mutex, nullptr);
    // Ownership now counts two, one from the creation and one from this wait, so two releases are
    // needed.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion
    // Released starts as TRUE so that a probe that never ran cannot pass the check below.
    MutexProbe probe{mutex, 0, TRUE, 0};
    ASSERT_EQ(ProbeFromAnotherThread(probe), WAIT_OBJECT_0);
    EXPECT_FALSE(probe.released);
    EXPECT_EQ(probe.releaseError, ERROR_NOT_OWNER);
    EXPECT_EQ(probe.waitResult, WAIT_TIMEOUT);

    EXPECT_TRUE(ReleaseMutex(mutex));
    ASSERT_EQ(ProbeFromAnotherThread(probe), WAIT_OBJECT_0);
    EXPECT_EQ(probe.waitResult, WAIT_TIMEOUT) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    ASSERT_EQ(ProbeFromAnotherThread(probe), WAIT_OBJECT_0);
    EXPECT_EQ(probe.waitResult, WAIT_OBJECT_0);

    HANDLE quitter =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAndQuit, mutex, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(quitter, 60000), WAIT_OBJECT_0);
    // Starts at 1 because WAIT_OBJECT_0 is 0; a failed query could otherwise look like success.
    DWORD quitterCode = 1;
    GetExitCodeThread(quitter, &quitterCode);
    EXPECT_EQ(quitterCode, WAIT_OBJECT_0);
    // An abandoned mutex is still handed to the waiter, which is why the release that follows
    // succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(quitter);
    CloseHandle(mutex);
  }
}

TEST_F(SyncTest, OnlyTheCreatorOfANewMutexGetsTheInitialOwnership) {
  HANDLE first = CreateMutexA(nullptr, FALSE, "initial");
  // The request for ownership is ignored because the name exists, so the release below fails
  // although this same thread asked for it.
  HANDLE second = CreateMutexA(nullptr, TRUE, "initial");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(ReleaseMutex(second));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(first);
  CloseHandle(second);
}

struct Gate {
  HANDLE release;
  // Atomic because the new thread writes it; 0 until that thread has run.
  std::atomic<DWORD> seenId{0};
};

// Records its id before blocking, so the test can compare it once the thread has ended. The result
// has its top bit set, to show that all 32 bits reach the exit code.
unsigned __stdcall WaitAtGate(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  gate->seenId = GetCurrentThreadId();
  WaitForSingleObject(gate->release, INFINITE);
  return 0xDEADBEEFu;
}

TEST_F(SyncTest, AThreadIsStillActiveUntilItEndsThenGivesItsWholeResult) {
  Gate gate;
  gate.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  unsigned id = 0;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitAtGate, &gate, 0, &id));
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // Certain at this point, since the thread cannot pass the gate before the event is set.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(gate.release);
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenId.load(), id);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0xDEADBEEFu);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  CloseHandle(thread);
  CloseHandle(gate.release);
}

// Puts the new count into the exit code's low bits: the first run returns 0xC0DE0001, which shows
// both that the argument arrived and that the result came back whole.
DWORD WINAPI CountUp(LPVOID argument) {
  auto* count = static_cast<std::atomic<int>*>(argument);
  return static_cast<DWORD>(++*count) | 0xC0DE0000u;
}

TEST_F(SyncTest, CreateThreadRunsItsProcedureAndKeepsRunningWhenItsHandleCloses) {
  std::atomic<int> count{0};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountUp, &count, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0xC0DE0001u);
  CloseHandle(thread);

  // Closed at once, the thread still runs: the loop ends only when it has.
  thread = CreateThread(nullptr, 0, CountUp, &count, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // With the handle gone there is nothing left to wait on, so the count is polled instead. That
  // also keeps this local alive until the thread has incremented it.
  CloseHandle(thread);
  while (count.load() < 2) Sleep(1);

  if (ZRT_ON_LAYER("CREATE_SUSPENDED is not offered: the subset has no ResumeThread")) {
    EXPECT_EQ(CreateThread(nullptr, 0, CountUp, &count, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

struct SectionProbe {
  CRITICAL_SECTION* section;
  // Set from inside the section, so a signal proves that the thread got in.
  HANDLE entered;
};

unsigned __stdcall EnterAndSignal(void* argument) {
  auto* probe = static_cast<SectionProbe*>(argument);
  EnterCriticalSection(probe->section);
  SetEvent(probe->entered);
  LeaveCriticalSection(probe->section);
  return 0;
}

TEST_F(SyncTest, ACriticalSectionIsRecursiveAndKeepsOtherThreadsOutUntilFullyLeft) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  SectionProbe probe{&section, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, EnterAndSignal, &probe, 0, nullptr));
  LeaveCriticalSection(&section);
  // One of two entries has been left, so the section is still held and the thread must not have
  // signalled.
  EXPECT_EQ(WaitForSingleObject(probe.entered, 100), WAIT_TIMEOUT);
  LeaveCriticalSection(&section);
  EXPECT_EQ(WaitForSingleObject(probe.entered, 60000), WAIT_OBJECT_0);
  // The thread signals before it leaves the section, so its end is awaited before the section is
  // deleted.
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  CloseHandle(probe.entered);
  DeleteCriticalSection(&section);
}

}  // namespace
