// Named objects, waits, mutexes, events, threads and critical sections of the kernel layer.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "../kernel/named_objects.h"
#include "kernel_test_support.h"
#include "scoped_variable.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using zrt_test::ScopedVariable;

using zrt_test::KernelTest;

// Drives the kernel layer's events, mutexes, threads and critical sections, both inside the test
// process and against child_sync helpers whose command line is a list of steps. Named objects
// appear as entries in the folder objects_, which NamespaceEntries lists to show that a name goes
// away with its last holder. Named events put the processes in step: a child sets one when it is
// ready, and the test waits for it before it acts. Creation reports a new or an existing name
// through the last error, so that is read straight after the call.
class SyncTest : public KernelTest {
 protected:
  static HANDLE ManualEvent(const char* name, BOOL initial = FALSE) {
    return CreateEventA(nullptr, TRUE, initial, name);
  }
  std::string SyncHelper() const { return Helper("child_sync"); }

  // The entries of the namespace folder, the folder lock left out.
  std::set<std::string> NamespaceEntries() const {
    std::set<std::string> names;
    // A folder that cannot be opened gives the same empty set as a folder without entries.
    if (DIR* folder = opendir(objects_.c_str())) {
      while (dirent* entry = readdir(folder)) {
        // Copied into a string because the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != ".lock") names.insert(name);
      }
      closedir(folder);
    }
    return names;
  }
};

// --- named objects across processes -----------------------------------------------------------

TEST_F(SyncTest, TwoProcessesRacingForOneMutexNameExactlyOneSeesItNew) {
  // A single race can come out right by luck, so it is repeated. The round number in each name
  // keeps the rounds apart.
  for (int round = 0; round < 30; ++round) {
    const std::string r = std::to_string(round);
    HANDLE go = ManualEvent(("go" + r).c_str());
    HANDLE done = ManualEvent(("done" + r).c_str());
    HANDLE ready[2] = {ManualEvent(("ready0-" + r).c_str()), ManualEvent(("ready1-" + r).c_str())};
    HANDLE racers[2];
    for (int i = 0; i < 2; ++i) {
      // Racer 1 of round 3 waits for go3, makes the mutex race3, sets ready1-3 and then waits for
      // done3 before it exits. That last wait keeps its mutex open until both racers have made
      // theirs. If the first ended early, the name would vanish and the second would see it as new
      // too.
      const std::string steps = "child_sync open-event go" + r + " wait go" + r + " mutex race" +
                                r + " open-event ready" + std::to_string(i) + "-" + r +
                                " set ready" + std::to_string(i) + "-" + r + " open-event done" +
                                r + " wait done" + r + " exit-existed";
      racers[i] = Start(SyncHelper(), steps);
      ASSERT_NE(racers[i], nullptr) << GetLastError();
    }
    // The event is manual reset, so one set lets both racers through, including one that reaches
    // its wait late.
    SetEvent(go);
    for (int i = 0; i < 2; ++i) {
      HANDLE readyOrEnded[2] = {ready[i], racers[i]};  // a racer that fails ends early
      // Index 0 is the ready event, and index 1 would mean that the racer ended without setting
      // it. The Finish in the message runs only on failure, so a passing round still has the
      // handle for the Finish below.
      ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, 60000), WAIT_OBJECT_0)
          << "round " << round << ", racer " << i << " ended with " << Finish(racers[i]);
    }
    SetEvent(done);
    const DWORD first = Finish(racers[0]), second = Finish(racers[1]);
    // Which racer wins is open, so the codes are compared without order. A multiset also keeps two
    // equal codes apart, so two winners or two losers do not match.
    std::multiset<DWORD> codes{first, second};
    EXPECT_EQ(codes, (std::multiset<DWORD>{0, ERROR_ALREADY_EXISTS})) << "round " << round;
    for (HANDLE h : {go, done, ready[0], ready[1]}) CloseHandle(h);
  }
}

TEST_F(SyncTest, AHolderKilledWithSigkillLeavesNoNameBehindUnlessAnotherHolds) {
  for (bool otherHolder : {false, true}) {
    SCOPED_TRACE(otherHolder ? "the test holds the name too" : "the holder alone");
    HANDLE ready = ManualEvent("ready");
    DWORD pid = 0;
    HANDLE holder =
        Start(SyncHelper(), "child_sync mutex held open-event ready set ready hang", nullptr, &pid);
    ASSERT_NE(holder, nullptr);
    // The holder sets ready after its mutex step, so from here on the mutex exists and is held.
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    // Opened in both rounds to show that the name exists while the holder lives. In the first
    // round it is closed again, so that the killed process is the last holder.
    HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, "held");
    ASSERT_NE(mine, nullptr) << GetLastError();
    if (!otherHolder) CloseHandle(mine);

    // SIGKILL cannot be caught, so the holder gets no chance to release the mutex or remove its
    // name.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    EXPECT_EQ(Finish(holder), 1u);  // the documented code of a kill from outside

    HANDLE reopened = OpenMutexA(SYNCHRONIZE, FALSE, "held");
    if (otherHolder) {
      EXPECT_NE(reopened, nullptr);
      // The dead owner abandoned it: the next wait takes it with WAIT_ABANDONED.
      EXPECT_EQ(WaitForSingleObject(mine, 10000), WAIT_ABANDONED);
      EXPECT_TRUE(ReleaseMutex(mine));
      CloseHandle(reopened);
      CloseHandle(mine);
    } else {
      EXPECT_EQ(reopened, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      // ERROR_SUCCESS instead of ERROR_ALREADY_EXISTS shows that the name was made anew and not
      // found as a leftover.
      HANDLE fresh = CreateMutexA(nullptr, TRUE, "held");
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      CloseHandle(fresh);
    }
    CloseHandle(ready);
  }
  EXPECT_TRUE(NamespaceEntries().empty());
}

TEST_F(SyncTest, AnEventOpenedByASecondProcessKeepsItsStateAndSeesSetAndReset) {
  for (const char* open : {"event", "open-event"}) {
    SCOPED_TRACE(open);
    // Starts signalled, so the child's "signalled" step fails if opening the event puts it back to
    // unsignalled.
    HANDLE shared = ManualEvent("shared", TRUE);
    HANDLE ack = ManualEvent("ack");
    const std::string steps = std::string("child_sync ") + open +
                              " shared signalled shared reset shared open-event ack set ack "
                              "wait shared unsignalled ack";
    HANDLE child = Start(SyncHelper(), steps);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(WaitForSingleObject(ack, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(shared, 0), WAIT_TIMEOUT);  // the child's reset
    // This must come before the set of shared. Once released, the child checks that ack is
    // unsignalled, and with the two calls swapped it could look before the reset.
    ResetEvent(ack);
    SetEvent(shared);  // releases the child's wait
    EXPECT_EQ(Finish(child), 0u);
    CloseHandle(shared);
    CloseHandle(ack);
  }
}

TEST_F(SyncTest, ARelativeNamespaceFolderStaysTheSameWhenTheCurrentDirectoryChanges) {
  HANDLE ready = ManualEvent("ready");
  setenv("ZRT_OBJECTS_DIR", "objects", 1);  // relative to the child's start, scratch_
  // The chdir step comes before the child uses a name. If "objects" were resolved only after it,
  // the child would look below the test binaries, miss the event ready, and the mutex would not be
  // found from here.
  HANDLE child =
      Start(SyncHelper(),
            "child_sync chdir " ZRT_TEST_BIN_DIR " mutex moved open-event ready set ready hang",
            scratch_.c_str());
  // Put back right after the start, because the test's own calls below have to use the absolute
  // folder.
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  ASSERT_NE(child, nullptr);
  HANDLE readyOrEnded[2] = {ready, child};
  ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, 60000), WAIT_OBJECT_0);
  HANDLE moved = OpenMutexA(SYNCHRONIZE, FALSE, "moved");
  EXPECT_NE(moved, nullptr);
  // The child's last step is to hang, so it has to be ended before Finish can return.
  TerminateProcess(child, 0);
  Finish(child);
  CloseHandle(moved);
  CloseHandle(ready);
}

TEST_F(SyncTest, CreatingAnExistingNameOpensItAndSaysSo) {
  HANDLE first = ManualEvent("twice", TRUE);
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "twice");  // settings of the first stay
  ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still manual reset
  // Mutexes and events share the namespace.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "twice"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "twice"), nullptr);
  CloseHandle(first);
  CloseHandle(second);
  // The name lasts as long as either handle is open, so both are closed first. The refused mutex
  // calls above must not have kept it alive either.
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "twice"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SyncTest, NamesWithAwkwardCharactersStayDistinctAndInsideTheNamespace) {
  // Some names are chosen to collide under a careless encoding: a/b is stored as a%2Fb, so the
  // literal name a%2Fb needs its percent sign encoded as well.
  const std::vector<std::string> names = {
      "a/b", "a%2Fb", "..", ".", "a\\b", "../x", "Z\xE9", "with space", "-", std::string(255, 'n')};
  std::vector<HANDLE> handles;
  for (const std::string& name : names) {
    HANDLE handle = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(handle, nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << name << " must not clash with another name";
    handles.push_back(handle);
  }
  // One entry for each name shows that no two names share a file and that none landed outside the
  // folder.
  EXPECT_EQ(NamespaceEntries().size(), names.size());
  for (const std::string& entry : NamespaceEntries())
    EXPECT_EQ(entry.find_first_of("/\\."), std::string::npos) << entry;
  EXPECT_EQ(opendir((scratch_ + "/x").c_str()), nullptr);
  for (HANDLE handle : handles) CloseHandle(handle);
  EXPECT_TRUE(NamespaceEntries().empty());

  // Names whose file name would pass the system's 255-byte limit are refused.
  for (const std::string& tooLong : {std::string(256, 'n'), std::string(86, '/')}) {
    // 256 plain letters are one byte too many as they stand. The 86 slashes take three bytes each
    // once encoded, 258 in all, although the name itself is short. The 255 letters above just fit.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  }
}

// A folder that cannot be opened counts as not empty, so a missing link target fails the check
// instead of passing it.
bool IsEmptyFolder(const std::string& path) {
  DIR* folder = opendir(path.c_str());
  if (!folder) return false;
  int entries = 0;
  while (readdir(folder)) ++entries;
  closedir(folder);
  return entries == 2;  // "." and ".."
}

// The namespace folder, whichever variable names it: one of ours that others may enter is
// made private and used; a symbolic link, a folder of another user or a plain file is refused
// with the layer's error, whose text names the folder and the reason.
TEST_F(SyncTest, TheNamespaceFolderIsMadePrivateOrRefusedWithItsReason) {
  const std::string privateTarget = scratch_ + "/target";
  ASSERT_EQ(mkdir(privateTarget.c_str(), 0700), 0);
  enum Setup { kOwnMode, kSymbolicLink, kOtherOwner, kPlainFile };
  struct Case {
    Setup setup;
    mode_t mode;
    const char* reason;  // null: the folder is used
  } cases[] = {
      {kOwnMode, 0777, nullptr},
      {kOwnMode, 0755, nullptr},
      {kOwnMode, 0710, nullptr},
      {kSymbolicLink, 0, "it is a symbolic link"},
      {kOtherOwner, 0700, "it belongs to another user"},
      {kOtherOwner, 0777, "it belongs to another user"},
      {kPlainFile, 0600, "it is not a folder"},
  };
  // An id other than the test's own is what matters here; the files are only given away when the
  // test runs as root.
  const uid_t nobody = 65534;
  int number = 0;
  for (const char* variable : {"ZRT_OBJECTS_DIR", "XDG_RUNTIME_DIR"}) {
    for (const Case& c : cases) {
      if (c.setup == kOtherOwner && geteuid() != 0) continue;  // only root can give it away
      const std::string parent = scratch_ + "/case" + std::to_string(++number);
      ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
      // ZRT_OBJECTS_DIR names the folder itself, while XDG_RUNTIME_DIR names its parent, in which
      // the layer uses zerith-objects. The variable is therefore set to folder in one case and to
      // parent in the other.
      const bool chosen = std::string(variable) == "ZRT_OBJECTS_DIR";
      const std::string folder = chosen ? parent + "/objects" : parent + "/zerith-objects";
      switch (c.setup) {
        case kOwnMode:
        case kOtherOwner:
          ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
          // The umask cuts the mode given to mkdir, so 0777 could end up as 0755. chmod sets
          // exactly the mode of the case.
          ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
          if (c.setup == kOtherOwner) {
            ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
          }
          break;
        case kSymbolicLink:
          // The target is a private folder of the same user, so the link itself is the one thing
          // left to refuse.
          ASSERT_EQ(symlink(privateTarget.c_str(), folder.c_str()), 0);
          break;
        case kPlainFile:
          // If open fails, close gets -1 and fails too, so the one check covers both calls.
          ASSERT_EQ(close(open(folder.c_str(), O_CREAT | O_WRONLY, c.mode)), 0);
          break;
      }
      // Removed so that just the variable under test names a folder. The fixture's value is put
      // back after the loops.
      unsetenv("ZRT_OBJECTS_DIR");
      ScopedVariable place(variable, chosen ? folder : parent);
      const std::string label = std::string(variable) + " case " + std::to_string(number);

      SetLastError(0);
      HANDLE mutex = CreateMutexA(nullptr, FALSE, "folder-check");
      // Each error is saved before the next creation call can replace it.
      const DWORD mutexError = GetLastError();
      HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "folder-check-event");
      const DWORD eventError = GetLastError();
      if (!c.reason) {
        EXPECT_NE(mutex, nullptr) << label;
        EXPECT_NE(event, nullptr) << label;
        struct stat info;
        ASSERT_EQ(lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << label << ": made private again";
      } else {
        EXPECT_EQ(mutex, nullptr) << label;
        EXPECT_EQ(event, nullptr) << label;
        EXPECT_EQ(mutexError, zrt::kErrorObjectFolderRefused) << label;
        EXPECT_EQ(eventError, zrt::kErrorObjectFolderRefused) << label;
        EXPECT_EQ(zrt::ObjectFolderRefusal(), "The folder for named objects \"" + folder +
                                                  "\" cannot be used: " + c.reason + ".")
            << label;
        // Opening reports the refusal too, and not ERROR_FILE_NOT_FOUND, so a caller can tell an
        // unusable folder from an absent object.
        EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "folder-check-event"), nullptr) << label;
        EXPECT_EQ(GetLastError(), zrt::kErrorObjectFolderRefused) << label;
        EXPECT_TRUE(IsEmptyFolder(privateTarget)) << label << ": something was made through a link";
      }
      for (HANDLE handle : {mutex, event})
        if (handle) CloseHandle(handle);
    }
  }
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
}

// An object file that another user planted while the folder was open to all is never used.
TEST_F(SyncTest, AnObjectFileOfAnotherUserIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  HANDLE first = ManualEvent("planted");
  ASSERT_NE(first, nullptr);
  CloseHandle(first);  // the last holder removes the file; plant one in its place
  const std::string planted = objects_ + "/planted";
  ASSERT_EQ(close(open(planted.c_str(), O_CREAT | O_WRONLY, 0666)), 0);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  EXPECT_EQ(ManualEvent("planted"), nullptr);
  // The folder itself is in order here, so the error is about the file and differs from
  // kErrorObjectFolderRefused.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// --- events and waits --------------------------------------------------------------------------

TEST_F(SyncTest, ASetReleasesEveryWaitOfAManualEventAndOneOfAnAutoEvent) {
  struct Case {
    BOOL manual;
    const char* name;
    DWORD secondWait;
  };
  // Both kinds run unnamed and named, so that process-local and shared events are held to the same
  // behaviour.
  for (const Case& c : {Case{TRUE, nullptr, WAIT_OBJECT_0}, Case{FALSE, nullptr, WAIT_TIMEOUT},
                        Case{TRUE, "manual", WAIT_OBJECT_0}, Case{FALSE, "auto", WAIT_TIMEOUT}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    HANDLE event = CreateEventA(nullptr, c.manual, FALSE, c.name);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The wait before this one used up the auto event's signal, so its rows time out here, while a
    // manual event stays set until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST_F(SyncTest, WaitAnyReportsTheLowestSignalledIndex) {
  struct Case {
    std::vector<int> signalled;
    DWORD expected;
  };
  // Each list gives the order of the SetEvent calls. In {2, 1, 0, 3} index 0 is set third and is
  // still the one reported, so position in the array decides and not time.
  const std::vector<Case> cases = {{{1, 3}, WAIT_OBJECT_0 + 1},
                                   {{0, 2}, WAIT_OBJECT_0},
                                   {{3}, WAIT_OBJECT_0 + 3},
                                   {{2, 1, 0, 3}, WAIT_OBJECT_0},
                                   {{}, WAIT_TIMEOUT}};
  for (const Case& c : cases) {
    HANDLE events[4];
    // Odd indices are named and even ones unnamed, so one wait covers a mix of both. The temporary
    // name string lives until CreateEventA returns.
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
    // A count of 1 waits on the named event alone, and a count of 2 adds the unnamed one.
    for (DWORD count : {1ul, 2ul}) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(WaitForMultipleObjects(count, both, FALSE, ms), WAIT_TIMEOUT);
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      // duration_cast drops fractions, so a wait of 29.9 ms counts as 29. The one millisecond of
      // slack allows for that.
      EXPECT_GE(elapsed, static_cast<long long>(ms) - 1) << ms;
      EXPECT_LT(elapsed, static_cast<long long>(ms) + 1000) << ms;  // generous on a loaded host
    }
  }
  CloseHandle(never);
  CloseHandle(local);
}

unsigned __stdcall SetAfterAWhile(void* event) {
  // 150 * 1000000 nanoseconds are 150 ms, which leaves the main thread time to block in its wait
  // first.
  timespec pause{0, 150 * 1000000};
  nanosleep(&pause, nullptr);
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}

TEST_F(SyncTest, AWaitBlocksWithoutSpinningUntilAnotherThreadSets) {
  // The cast gives both list elements the type const char*; a bare nullptr beside a string literal
  // would not compile here.
  for (const char* name : {static_cast<const char*>(nullptr), "blocking"}) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    timespec before, after;
    // This clock counts processor time of the whole process, not elapsed time. A sleeping wait
    // adds almost nothing, while a spinning one would add about 150 ms and pass the limit of 60.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SetAfterAWhile, event, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpuMs =
        (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 60.0) << "a wait of 150 ms must sleep, not spin";
    // The waiting thread can wake while the other is still inside SetEvent, so that thread must
    // end before the event is closed.
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(event);
  }
}

TEST_F(SyncTest, WaitsOnNullClosedOrUnwaitableHandlesFail) {
  // Created signalled, so a wait that still reached the object would return WAIT_OBJECT_0 and not
  // WAIT_FAILED.
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  // Signalled and placed first in the pair below, so the wait has to check all handles before it
  // reports a signalled one. The test also relies on this new handle not getting the value of the
  // closed one, which would make that value valid again.
  HANDLE good = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), closed, reinterpret_cast<HANDLE>(0x7ff0)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE pair[2] = {good, bad};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
  }
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_FALSE(CloseHandle(closed));
  // A count of zero is refused even though the array pointer is valid.
  EXPECT_EQ(WaitForMultipleObjects(0, &good, FALSE, 0), WAIT_FAILED);
  CloseHandle(good);
}

// --- mutexes, threads, critical sections ------------------------------------------------------

struct MutexProbe {
  HANDLE mutex;
  DWORD waitResult;
  BOOL released;
  DWORD releaseError;
};

// Tries to release first, while this new thread cannot own the mutex, and then tries to take it
// without waiting. The error is stored between the two because the wait may replace it.
unsigned __stdcall ProbeMutex(void* argument) {
  auto* probe = static_cast<MutexProbe*>(argument);
  probe->released = ReleaseMutex(probe->mutex);  // not the owner
  probe->releaseError = GetLastError();
  probe->waitResult = WaitForSingleObject(probe->mutex, 0);
  // Given back at once, since a thread that ended as owner would leave the mutex abandoned for the
  // next wait.
  if (probe->waitResult == WAIT_OBJECT_0) ReleaseMutex(probe->mutex);
  return 0;
}

unsigned __stdcall TakeAndQuit(void* mutex) {
  return WaitForSingleObject(static_cast<HANDLE>(mutex), 0);  // ends still owning it
}

// Ownership belongs to a thread, so the probe needs one of its own. WAIT_OBJECT_0 means that
// thread has ended, after which the caller can read the probe without a lock.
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
    // Creation with TRUE counts as one ownership and this wait makes it two. Two releases below
    // therefore free the mutex, and the third fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion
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
    // Starts at 1 because WAIT_OBJECT_0 is 0: a query that stored nothing would otherwise look
    // like success.
    DWORD quitterCode = 1;
    GetExitCodeThread(quitter, &quitterCode);
    EXPECT_EQ(quitterCode, WAIT_OBJECT_0);
    // WAIT_ABANDONED still hands over ownership, which is why the release after it succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(quitter);
    CloseHandle(mutex);
  }
}

TEST_F(SyncTest, OnlyTheCreatorOfANewMutexGetsTheInitialOwnership) {
  HANDLE first = CreateMutexA(nullptr, FALSE, "initial");
  HANDLE second = CreateMutexA(nullptr, TRUE, "initial");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The same thread asked for ownership just above, so this release would succeed if TRUE had been
  // honoured for a mutex that already existed.
  EXPECT_FALSE(ReleaseMutex(second));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(first);
  CloseHandle(second);
}

struct Gate {
  HANDLE release;
  std::atomic<DWORD> seenId{0};
};

unsigned __stdcall WaitAtGate(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  gate->seenId = GetCurrentThreadId();
  WaitForSingleObject(gate->release, INFINITE);
  // The top bit is set, so a result cut to fewer bits would not compare equal.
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
  // The gate is still closed, so the thread cannot have ended, whether or not it has begun to run.
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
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

DWORD WINAPI CountUp(LPVOID argument) {
  auto* count = static_cast<std::atomic<int>*>(argument);
  // The count goes into the low bits under a fixed high half, so the first run returns 0xC0DE0001
  // and shows that the whole result is kept.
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
  // No handle is left to wait on, so the count serves as the signal. The loop also keeps count, a
  // local variable, alive until the thread has made its last use of it.
  CloseHandle(thread);
  while (count.load() < 2) Sleep(1);

  // Starting suspended is refused outright, so a caller never gets a thread that runs earlier than
  // it asked for.
  EXPECT_EQ(CreateThread(nullptr, 0, CountUp, &count, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

struct SectionProbe {
  CRITICAL_SECTION* section;
  HANDLE entered;
};

unsigned __stdcall EnterAndSignal(void* argument) {
  auto* probe = static_cast<SectionProbe*>(argument);
  EnterCriticalSection(probe->section);
  // Set while still inside the section, so the event proves that the thread got in.
  SetEvent(probe->entered);
  LeaveCriticalSection(probe->section);
  return 0;
}

TEST_F(SyncTest, ACriticalSectionIsRecursiveAndKeepsOtherThreadsOutUntilFullyLeft) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  SectionProbe probe{&section, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  // Entered twice before the thread is created, so that the thread cannot get in first.
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, EnterAndSignal, &probe, 0, nullptr));
  // One of two entries is given back, so the section is still held and the 100 ms wait must time
  // out. Only the second leave lets the thread in.
  LeaveCriticalSection(&section);
  EXPECT_EQ(WaitForSingleObject(probe.entered, 100), WAIT_TIMEOUT);
  LeaveCriticalSection(&section);
  EXPECT_EQ(WaitForSingleObject(probe.entered, 60000), WAIT_OBJECT_0);
  // After its signal the thread still has to leave the section, so it must end before the section
  // is deleted.
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  CloseHandle(probe.entered);
  DeleteCriticalSection(&section);
}

TEST(ObjectNameEncoding, KeepsPlainNamesAndEncodesEveryOtherByte) {
  struct Case {
    std::string name, file;
  };
  // Dots are encoded so that no name can become "..", or the folder's own .lock file. The percent
  // sign becomes %25, which keeps a literal a%2Fb apart from an encoded a/b. The byte 0xE9 is
  // negative where char is signed and must still give two digits, %E9.
  for (const Case& c : {Case{"ZRT_Watchdog_PAUSE", "ZRT_Watchdog_PAUSE"}, Case{"a-b", "a-b"},
                        Case{"a/b", "a%2Fb"}, Case{"..", "%2E%2E"}, Case{"a%b", "a%25b"},
                        Case{"Local\\x", "Local%5Cx"}, Case{"\xE9 ", "%E9%20"}})
    EXPECT_EQ(zrt::EncodeObjectName(c.name), c.file) << c.name;
}

}  // namespace
