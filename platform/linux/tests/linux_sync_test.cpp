// What only the Linux layer can show of named objects: the namespace folder (its entries, a
// relative folder, its modes and owners, the encoding of names as file names), a holder
// killed with SIGKILL, and a wait that sleeps rather than spins (the process's CPU clock).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "../kernel/named_objects.h"
#include "conformance.h"

namespace {

using zrt_test::Finish;
using zrt_test::Helper;
using zrt_test::ScopedVariable;
using zrt_test::Start;

// The namespace folder and the scratch folder as the system's paths.
class LinuxSync : public zrt_test::KernelTest {
 protected:
  LinuxSync() {
    for (std::string* path : {&scratch_, &objects_})
      for (char& c : *path)
        if (c == '\\') c = '/';
    setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  }
  static HANDLE ManualEvent(const char* name, BOOL initial = FALSE) {
    return CreateEventA(nullptr, TRUE, initial, name);
  }
  std::string SyncHelper() const { return Helper("child_sync"); }

  // The entries of the namespace folder, the folder lock left out.
  std::set<std::string> NamespaceEntries() const {
    std::set<std::string> names;
    if (DIR* folder = opendir(objects_.c_str())) {
      while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != ".lock") names.insert(name);
      }
      closedir(folder);
    }
    return names;
  }
};

unsigned __stdcall SetAfterAWhile(void* event) {
  Sleep(150);
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}

TEST_F(LinuxSync, AHolderKilledWithSigkillLeavesNoNameBehindUnlessAnotherHolds) {
  for (bool otherHolder : {false, true}) {
    SCOPED_TRACE(otherHolder ? "the test holds the name too" : "the holder alone");
    HANDLE ready = ManualEvent("ready");
    DWORD pid = 0;
    HANDLE holder =
        Start(SyncHelper(), "child_sync mutex held open-event ready set ready hang", nullptr, &pid);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, "held");
    ASSERT_NE(mine, nullptr) << GetLastError();
    if (!otherHolder) CloseHandle(mine);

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
      HANDLE fresh = CreateMutexA(nullptr, TRUE, "held");
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      CloseHandle(fresh);
    }
    CloseHandle(ready);
  }
  EXPECT_TRUE(NamespaceEntries().empty());
}

// The file of a name whose only holder was killed stays until the name is used again; a new
// object of that name starts as created, nothing of the dead holder's state left in it: an
// event it had set is not signalled, a mutex it owned is free (not abandoned).
TEST_F(LinuxSync, ANameLeftByAKilledHolderStartsAfreshWhenCreatedAgain) {
  struct Case {
    const char* holderCommands;
    HANDLE (*createAgain)();
    DWORD waitResult;
  };
  const Case table[] = {
      {"event left set left", [] { return ManualEvent("left"); }, WAIT_TIMEOUT},
      {"mutex left", [] { return CreateMutexA(nullptr, FALSE, "left"); }, WAIT_OBJECT_0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.holderCommands);
    HANDLE ready = ManualEvent("ready");
    DWORD pid = 0;
    HANDLE holder = Start(SyncHelper(),
                          std::string("child_sync ") + c.holderCommands +
                              " open-event ready set ready hang",
                          nullptr, &pid);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    EXPECT_EQ(Finish(holder), 1u);
    ASSERT_EQ(NamespaceEntries().count("left"), 1u) << "the dead holder's file is still there";

    HANDLE fresh = c.createAgain();
    ASSERT_NE(fresh, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a new object, not the dead holder's";
    EXPECT_EQ(WaitForSingleObject(fresh, 0), c.waitResult);
    CloseHandle(fresh);
    CloseHandle(ready);
  }
  EXPECT_TRUE(NamespaceEntries().empty());
}

TEST_F(LinuxSync, ARelativeNamespaceFolderStaysTheSameWhenTheCurrentDirectoryChanges) {
  HANDLE ready = ManualEvent("ready");
  setenv("ZRT_OBJECTS_DIR", "objects", 1);  // relative to the child's start, scratch_
  HANDLE child =
      Start(SyncHelper(),
            "child_sync chdir " ZRT_TEST_BIN_DIR " mutex moved open-event ready set ready hang",
            scratch_.c_str());
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  ASSERT_NE(child, nullptr);
  HANDLE readyOrEnded[2] = {ready, child};
  ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, 60000), WAIT_OBJECT_0);
  HANDLE moved = OpenMutexA(SYNCHRONIZE, FALSE, "moved");
  EXPECT_NE(moved, nullptr);
  TerminateProcess(child, 0);
  Finish(child);
  CloseHandle(moved);
  CloseHandle(ready);
}

TEST_F(LinuxSync, NamesWithAwkwardCharactersStayDistinctAndInsideTheNamespace) {
  const std::vector<std::string> names = {
      "a/b", "a%2Fb", "..", ".", "a\\b", "../x", "Z\xE9", "with space", "-", std::string(255, 'n')};
  std::vector<HANDLE> handles;
  for (const std::string& name : names) {
    HANDLE handle = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(handle, nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << name << " must not clash with another name";
    handles.push_back(handle);
  }
  EXPECT_EQ(NamespaceEntries().size(), names.size());
  for (const std::string& entry : NamespaceEntries())
    EXPECT_EQ(entry.find_first_of("/\\."), std::string::npos) << entry;
  EXPECT_EQ(opendir((scratch_ + "/x").c_str()), nullptr);
  for (HANDLE handle : handles) CloseHandle(handle);
  EXPECT_TRUE(NamespaceEntries().empty());

  // Names whose file name would pass the system's 255-byte limit are refused.
  for (const std::string& tooLong : {std::string(256, 'n'), std::string(86, '/')}) {
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  }
}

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
TEST_F(LinuxSync, TheNamespaceFolderIsMadePrivateOrRefusedWithItsReason) {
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
  const uid_t nobody = 65534;
  int number = 0;
  for (const char* variable : {"ZRT_OBJECTS_DIR", "XDG_RUNTIME_DIR"}) {
    for (const Case& c : cases) {
      if (c.setup == kOtherOwner && geteuid() != 0) continue;  // only root can give it away
      const std::string parent = scratch_ + "/case" + std::to_string(++number);
      ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
      const bool chosen = std::string(variable) == "ZRT_OBJECTS_DIR";
      const std::string folder = chosen ? parent + "/objects" : parent + "/zerith-objects";
      switch (c.setup) {
        case kOwnMode:
        case kOtherOwner:
          ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
          ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
          if (c.setup == kOtherOwner) {
            ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
          }
          break;
        case kSymbolicLink:
          ASSERT_EQ(symlink(privateTarget.c_str(), folder.c_str()), 0);
          break;
        case kPlainFile:
          ASSERT_EQ(close(open(folder.c_str(), O_CREAT | O_WRONLY, c.mode)), 0);
          break;
      }
      unsetenv("ZRT_OBJECTS_DIR");
      ScopedVariable place(variable, chosen ? folder : parent);
      const std::string label = std::string(variable) + " case " + std::to_string(number);

      SetLastError(0);
      HANDLE mutex = CreateMutexA(nullptr, FALSE, "folder-check");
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
TEST_F(LinuxSync, AnObjectFileOfAnotherUserIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  HANDLE first = ManualEvent("planted");
  ASSERT_NE(first, nullptr);
  CloseHandle(first);  // the last holder removes the file; plant one in its place
  const std::string planted = objects_ + "/planted";
  ASSERT_EQ(close(open(planted.c_str(), O_CREAT | O_WRONLY, 0666)), 0);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  EXPECT_EQ(ManualEvent("planted"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(LinuxSync, AWaitBlocksWithoutSpinningUntilAnotherThreadSets) {
  for (const char* name : {static_cast<const char*>(nullptr), "blocking"}) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    timespec before, after;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SetAfterAWhile, event, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpuMs =
        (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 60.0) << "a wait of 150 ms must sleep, not spin";
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(event);
  }
}

TEST(ObjectNameEncoding, KeepsPlainNamesAndEncodesEveryOtherByte) {
  struct Case {
    std::string name, file;
  };
  for (const Case& c : {Case{"ZRT_Watchdog_PAUSE", "ZRT_Watchdog_PAUSE"}, Case{"a-b", "a-b"},
                        Case{"a/b", "a%2Fb"}, Case{"..", "%2E%2E"}, Case{"a%b", "a%25b"},
                        Case{"Local\\x", "Local%5Cx"}, Case{"\xE9 ", "%E9%20"}})
    EXPECT_EQ(zrt::EncodeObjectName(c.name), c.file) << c.name;
}

}  // namespace
