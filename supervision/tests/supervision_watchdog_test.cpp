// The watchdog on a controllable clock and scripted events: pause, heartbeat consumption, the
// 60 s limit, the tick counter's wrap and the zero first-miss time.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "supervision/GameLauncher.h"
#include "supervision/GameProcessState.h"
#include "supervision/GameStartedEvent.h"
#include "supervision/Watchdog.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

// One object for the whole test program: the fixture stores the game handle here and the check
// under test takes it from here. It outlives each test, so what one test leaves in it the next one
// finds.
GameProcessState g_gameProcessState;

namespace {

// Differs from the wait results scripted below (0, 0x80, 0x102 and 0xFFFFFFFF), so a forced result
// can never be mistaken for "no forced result".
const DWORD kByState = 0xFFFF0000;

struct FakeEvent {
  std::string name;
  BOOL manualReset;
  bool signalled;
  DWORD forcedWaitResult;  // kByState: answer by the state
  bool closed = false;
};

struct Termination {
  HANDLE process;
  UINT exitCode;
};

// A handle given out here is the address of a FakeEvent in the deque, which lets the tests change
// an event behind the watchdog's back. Time stands still until a test sets now, and a termination
// is only noted.
class FakeKernel : public WatchdogKernel {
 public:
  HANDLE CreateSharedEvent(BOOL manualReset, BOOL initialState, LPCSTR name) override {
    // The event is recorded even when its creation is to fail, so the heartbeat keeps index 0 and
    // the pause index 1.
    events.push_back({name, manualReset, initialState != FALSE, kByState});
    if (failingCreates.count(name) == 0) return &events.back();
    lastError = failingCreates.at(name);
    return nullptr;
  }
  DWORD GetLastError() override { return lastError; }
  BOOL CloseHandle(HANDLE object) override {
    Event(object).closed = true;
    return TRUE;
  }
  DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override {
    // A null handle is answered before the cast, and such a wait is not counted.
    if (object == nullptr) return WAIT_FAILED;
    FakeEvent& event = Event(object);
    ++waits;
    waitTimes.push_back(milliseconds);
    if (event.forcedWaitResult != kByState) return event.forcedWaitResult;
    // The wait leaves the event signalled whatever manualReset says, so a heartbeat disappears
    // only through an explicit ResetEvent.
    return event.signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  BOOL SetEvent(HANDLE event) override {
    Event(event).signalled = true;
    return TRUE;
  }
  BOOL ResetEvent(HANDLE event) override {
    Event(event).signalled = false;
    return TRUE;
  }
  DWORD GetTickCount() override { return now; }
  BOOL TerminateProcess(HANDLE process, UINT exitCode) override {
    terminations.push_back({process, exitCode});
    return TRUE;
  }

  // Works only for handles from CreateSharedEvent; kGame points at no FakeEvent and must not come
  // here.
  static FakeEvent& Event(HANDLE handle) { return *static_cast<FakeEvent*>(handle); }
  // Relies on the watchdog creating its heartbeat event before its pause event.
  FakeEvent& Heartbeat() { return events.at(0); }
  FakeEvent& Pause() { return events.at(1); }

  std::deque<FakeEvent> events;  // a deque keeps the handles (addresses) stable
  std::map<std::string, DWORD> failingCreates;  // name -> the error its creation fails with
  DWORD lastError = ERROR_SUCCESS;
  std::vector<Termination> terminations;
  DWORD now = 5000;
  int waits = 0;
  std::vector<DWORD> waitTimes;  // the time-out of each wait, in order
};

// Only stored and compared, never dereferenced, so an invented value will do.
HANDLE const kGame = reinterpret_cast<HANDLE>(0x4711);

class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override { g_gameProcessState.StoreGameProcess(kGame); }
  void TearDown() override { g_gameProcessState.StoreGameProcess(nullptr); }

  // One tick of the 2 s timer with the heartbeat missing.
  bool MissedTickAt(DWORD tick) {
    // The clock and the event must be set before the check, which reads both.
    kernel.now = tick;
    kernel.Heartbeat().signalled = false;
    return launcher.CheckWatchdog();
  }

  // Declared before the launcher, so it is built first and destroyed last: the launcher's watchdog
  // creates its events through it.
  FakeKernel kernel;
  GameLauncher launcher{"ZRT_Watchdog", kernel};
};

TEST_F(WatchdogTest, CreatesHeartbeatSignalledAndPauseClearBothManualReset) {
  ASSERT_EQ(kernel.events.size(), 2u);
  EXPECT_EQ(kernel.Heartbeat().name, "ZRT_Watchdog");
  EXPECT_TRUE(kernel.Heartbeat().manualReset);
  EXPECT_TRUE(kernel.Heartbeat().signalled);
  EXPECT_EQ(kernel.Pause().name, "ZRT_Watchdog_PAUSE");
  EXPECT_TRUE(kernel.Pause().manualReset);
  EXPECT_FALSE(kernel.Pause().signalled);
}

TEST(WatchdogNames, PauseNameIsCutToSixtyThreeCharacters) {
  // "_PAUSE" has 6 characters: 57 + 6 = 63 just fits, 60 leaves room for "_PA" only, and 70 loses
  // the suffix and 7 characters of the base name as well.
  for (size_t length : {57u, 60u, 70u}) {
    FakeKernel kernel;
    std::string baseName(length, 'W');
    { Watchdog watchdog(baseName.c_str(), kernel); }
    EXPECT_EQ(kernel.Pause().name, (baseName + "_PAUSE").substr(0, 63));
    // The watchdog's scope has ended by now, so its destructor must have closed both handles.
    EXPECT_TRUE(kernel.Heartbeat().closed);
    EXPECT_TRUE(kernel.Pause().closed);
  }
}

TEST(WatchdogCreation, AFailedCreationIsNotedWithTheFirstFailuresError) {
  struct Case {
    std::map<std::string, DWORD> failing;
    DWORD expected;
  } cases[] = {
      {{}, ERROR_SUCCESS},
      {{{"ZRT_Watchdog", ERROR_ACCESS_DENIED}}, ERROR_ACCESS_DENIED},
      {{{"ZRT_Watchdog_PAUSE", ERROR_INVALID_HANDLE}}, ERROR_INVALID_HANDLE},
      {{{"ZRT_Watchdog", ERROR_ACCESS_DENIED}, {"ZRT_Watchdog_PAUSE", ERROR_INVALID_HANDLE}},
       ERROR_ACCESS_DENIED},
      // A failure whose last error says nothing must still read as a failure.
      {{{"ZRT_Watchdog", ERROR_SUCCESS}}, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    FakeKernel kernel;
    // Has to be filled before the watchdog is built, because the constructor creates the events.
    kernel.failingCreates = c.failing;
    Watchdog watchdog("ZRT_Watchdog", kernel);
    EXPECT_EQ(watchdog.Created(), c.expected == ERROR_SUCCESS) << c.failing.size();
    EXPECT_EQ(watchdog.CreationError(), c.expected) << c.failing.size();
  }
}

TEST_F(WatchdogTest, PauseSetsThePauseEventAndIsPausedReadsIt) {
  EXPECT_FALSE(launcher.GetWatchdog().IsPaused());
  launcher.GetWatchdog().Pause();
  EXPECT_TRUE(kernel.Pause().signalled);
  EXPECT_TRUE(launcher.GetWatchdog().IsPaused());
}

TEST_F(WatchdogTest, ChecksLookForFiveMillisecondsAndTheLaunchLookDoesNotWait) {
  kernel.Heartbeat().signalled = false;
  EXPECT_TRUE(launcher.GetWatchdog().HeartbeatMissed());
  EXPECT_EQ(kernel.waitTimes, (std::vector<DWORD>{5, 5}));  // the pause, then the heartbeat
  // Forgets the two waits above, so the next comparison sees just the one of IsPaused(0).
  kernel.waitTimes.clear();
  kernel.Pause().signalled = true;
  EXPECT_TRUE(launcher.GetWatchdog().IsPaused(0));
  EXPECT_EQ(kernel.waitTimes, (std::vector<DWORD>{0}));
}

TEST_F(WatchdogTest, WhilePausedNothingIsMissedAndNoHeartbeatIsConsumed) {
  kernel.Pause().signalled = true;
  kernel.Heartbeat().signalled = true;
  EXPECT_FALSE(launcher.GetWatchdog().HeartbeatMissed());
  // Still signalled: a paused look must not use up a heartbeat that came in meanwhile.
  EXPECT_TRUE(kernel.Heartbeat().signalled);
  kernel.Heartbeat().signalled = false;
  EXPECT_FALSE(launcher.GetWatchdog().HeartbeatMissed());
}

TEST_F(WatchdogTest, EachHeartbeatIsConsumedByOneLook) {
  Watchdog& watchdog = launcher.GetWatchdog();
  EXPECT_FALSE(watchdog.HeartbeatMissed());  // created signalled
  EXPECT_FALSE(kernel.Heartbeat().signalled);
  // The look before reset the event, and nobody has signalled it since.
  EXPECT_TRUE(watchdog.HeartbeatMissed());
  kernel.Heartbeat().signalled = true;
  EXPECT_FALSE(watchdog.HeartbeatMissed());
  EXPECT_TRUE(watchdog.HeartbeatMissed());
}

TEST_F(WatchdogTest, WaitResultsDecideAsDocumented) {
  struct Case {
    DWORD pauseWait, heartbeatWait;
    bool paused, missed;
  };
  const Case cases[] = {
      {WAIT_OBJECT_0, WAIT_TIMEOUT, true, false},
      {WAIT_FAILED, WAIT_TIMEOUT, false, true},     // a failed pause wait is "not paused"
      {WAIT_ABANDONED, WAIT_TIMEOUT, false, true},  // only WAIT_OBJECT_0 pauses
      {WAIT_TIMEOUT, WAIT_ABANDONED, false, false},
      {WAIT_TIMEOUT, WAIT_FAILED, false, true},     // a failed heartbeat wait is a miss
      {WAIT_TIMEOUT, WAIT_TIMEOUT, false, true},
  };
  for (const Case& c : cases) {
    // Forced results hold for every wait of this row, so calling IsPaused first doesn't influence
    // HeartbeatMissed.
    kernel.Pause().forcedWaitResult = c.pauseWait;
    kernel.Heartbeat().forcedWaitResult = c.heartbeatWait;
    EXPECT_EQ(launcher.GetWatchdog().IsPaused(), c.paused) << c.pauseWait;
    EXPECT_EQ(launcher.GetWatchdog().HeartbeatMissed(), c.missed)
        << c.pauseWait << " / " << c.heartbeatWait;
  }
}

TEST_F(WatchdogTest, TerminatesAtSixtySecondsAfterTheFirstMissAndAtEveryCheckAfter) {
  EXPECT_TRUE(launcher.CheckWatchdog());  // consumes the initial heartbeat
  EXPECT_TRUE(MissedTickAt(10000));       // first miss
  EXPECT_TRUE(MissedTickAt(10000 + 59999));
  EXPECT_TRUE(kernel.terminations.empty());
  // The limit itself counts: 59999 ms after the first miss nothing happens, 60000 ms after it the
  // game is terminated.
  EXPECT_TRUE(MissedTickAt(10000 + 60000));
  ASSERT_EQ(kernel.terminations.size(), 1u);
  EXPECT_EQ(kernel.terminations[0].process, kGame);
  EXPECT_EQ(kernel.terminations[0].exitCode, 0xDEAD00u);
  // Terminating doesn't clear the first-miss time: 62000 ms have passed since it, so this check
  // terminates again.
  EXPECT_TRUE(MissedTickAt(10000 + 62000));
  EXPECT_EQ(kernel.terminations.size(), 2u);
}

TEST_F(WatchdogTest, OneHeartbeatOrPauseStartsTheCountAgain) {
  for (bool byPause : {false, true}) {
    kernel.terminations.clear();
    EXPECT_TRUE(MissedTickAt(100000));
    kernel.now = 130000;
    if (byPause) kernel.Pause().signalled = true;
    else kernel.Heartbeat().signalled = true;
    EXPECT_TRUE(launcher.CheckWatchdog());
    // Left set, the pause would turn the following ticks into paused ones and no miss would be
    // counted.
    kernel.Pause().signalled = false;
    EXPECT_TRUE(MissedTickAt(132000));  // a new first miss
    // 60 s after the miss at 100000 but only 28 s after the one at 132000, which is the one that
    // counts now; the limit is therefore reached at 192000.
    EXPECT_TRUE(MissedTickAt(160000));
    EXPECT_TRUE(MissedTickAt(191999));
    EXPECT_TRUE(kernel.terminations.empty()) << byPause;
    EXPECT_TRUE(MissedTickAt(192000));
    EXPECT_EQ(kernel.terminations.size(), 1u) << byPause;
    // Clears the first miss for the second pass; otherwise 132000 would remain recorded while the
    // clock goes back to 100000.
    kernel.Heartbeat().signalled = true;
    launcher.CheckWatchdog();
  }
}

TEST_F(WatchdogTest, TickCounterWrapDoesNoHarm) {
  // 4096 ticks before the counter wraps, so the later checks read 55903 and 55904. Unsigned
  // subtraction still yields 59999 and 60000 elapsed.
  const DWORD firstMiss = 0xFFFFF000u;
  EXPECT_TRUE(MissedTickAt(firstMiss));
  EXPECT_TRUE(MissedTickAt(firstMiss + 59999u));  // wrapped past zero
  EXPECT_TRUE(kernel.terminations.empty());
  EXPECT_TRUE(MissedTickAt(firstMiss + 60000u));
  EXPECT_EQ(kernel.terminations.size(), 1u);
}

TEST_F(WatchdogTest, FirstMissAtTickZeroCountsAsNone) {
  // Zero doubles as "no miss recorded", so this miss leaves no trace. The count starts at 60000
  // and reaches the limit at 120000.
  EXPECT_TRUE(MissedTickAt(0));
  EXPECT_TRUE(MissedTickAt(60000));  // recorded as the first miss now
  EXPECT_TRUE(kernel.terminations.empty());
  EXPECT_TRUE(MissedTickAt(119999));
  EXPECT_TRUE(kernel.terminations.empty());
  EXPECT_TRUE(MissedTickAt(120000));
  EXPECT_EQ(kernel.terminations.size(), 1u);
}

TEST_F(WatchdogTest, NeverTerminatesThroughAHandleThatLeftTheState) {
  EXPECT_TRUE(MissedTickAt(1000));
  EXPECT_EQ(g_gameProcessState.TakeGameProcess(), kGame);  // the launch thread closes it now
  EXPECT_EQ(g_gameProcessState.GameProcess(), nullptr);
  // 69000 ms after the first miss, well past the limit, but the state no longer holds a handle to
  // terminate.
  EXPECT_TRUE(MissedTickAt(70000));
  EXPECT_TRUE(kernel.terminations.empty());
}

TEST(WatchdogFinished, OnceFinishedTheCheckSaysEndWithoutLooking) {
  FakeKernel kernel;
  GameLauncher launcher("ZRT_Watchdog", kernel);
  EXPECT_TRUE(launcher.CheckWatchdog());
  // Sets the flag in the global state, and nothing here clears it again; the tests that expect
  // true from CheckWatchdog are declared above.
  g_gameProcessState.SetFinished();
  int waitsBefore = kernel.waits;
  EXPECT_FALSE(launcher.CheckWatchdog());
  EXPECT_EQ(kernel.waits, waitsBefore);
}

TEST(GameStartedEvent, StaysSignallableAfterTheWaiterLetGo) {
  std::shared_ptr<GameStartedEvent> waiter = GameStartedEvent::Create();
  ASSERT_NE(waiter, nullptr);
  // A second owner, as a thread that signals late would hold; the event must live until the last
  // owner lets go. This test uses the platform's real events, not FakeKernel.
  std::shared_ptr<GameStartedEvent> lateThread = waiter;
  EXPECT_EQ(WaitForSingleObject(waiter->Handle(), 0), WAIT_TIMEOUT);
  waiter.reset();
  lateThread->Signal();
  EXPECT_EQ(WaitForSingleObject(lateThread->Handle(), 0), WAIT_OBJECT_0);
}

}  // namespace
