// Files: open dispositions and their errors, sharing between handles of this process and of
// another one (also one that is terminated), deletion of a file in use, reads and writes.
#include <string>

#include "conformance.h"

namespace {

// Open, Put and Contents work on whatever path_ names at the time, so a test can move to another
// file by assigning path_. Open leaves closing the handle to the caller. Contents gives a marker
// text of its own for a missing file, so that an empty file can be told from none.
class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Made()); }

  void Put(const std::string& text) { ASSERT_TRUE(zrt_test::PutFile(path_, text)); }
  std::string Contents() const { return zrt_test::FileText(path_); }
  HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(path_.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }

  // Declared before folder_ and path_ because both are initialised from it, and members are
  // initialised in the order of their declaration.
  zrt_test::ScratchFolder scratch_{"files"};
  const std::string folder_ = scratch_.Path();
  std::string path_ = scratch_.Path("ZRTError.DAT");
};

TEST_F(Files, DispositionsCreateOpenAndTruncateAsOnWindows) {
  // Changes the expectations of one row only, truncation with read access: success and an empty
  // file when it is true, ERROR_INVALID_PARAMETER and the old text when it is false.
  const bool wineTruncates = ZRT_ON_WINE("Wine truncates a file opened for reading only");
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  struct Case {
    DWORD disposition;
    DWORD access;
    bool exists;
    bool opens;
    // The last error after the call, whether it opened the file or not. CREATE_ALWAYS and
    // OPEN_ALWAYS report ERROR_ALREADY_EXISTS on success when the file was there before.
    DWORD error;
    std::string after;
  } cases[] = {
      {CREATE_NEW, RW, false, true, 0, ""},
      {CREATE_NEW, RW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, RW, false, true, 0, ""},
      {CREATE_ALWAYS, RW, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, GENERIC_READ, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {OPEN_EXISTING, GENERIC_READ, true, true, 0, "old"},
      {OPEN_ALWAYS, RW, false, true, 0, ""},
      {OPEN_ALWAYS, RW, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, RW, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {TRUNCATE_EXISTING, RW, true, true, 0, ""},
      // Truncation asks for GENERIC_WRITE.
      {TRUNCATE_EXISTING, GENERIC_READ, true, wineTruncates,
       wineTruncates ? 0 : ERROR_INVALID_PARAMETER, wineTruncates ? "" : "old"},
      {0, RW, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const Case& c : cases) {
    DeleteFileA(path_.c_str());
    if (c.exists) Put("old");
    // A value that no row expects, so a row with error 0 passes only if the open itself cleared
    // the last error.
    SetLastError(12345);
    HANDLE file = Open(c.access, 0, c.disposition);
    const std::string label = std::to_string(c.disposition) + (c.exists ? " existing" : " new");
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << label;
    EXPECT_EQ(GetLastError(), c.error) << label;
    // The handle shares nothing, so if it stayed open the DeleteFileA of the next round would be
    // refused.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(Contents(), c.after) << label;
  }
}

// The error depends on which part of the path is missing: only the last name gives
// ERROR_FILE_NOT_FOUND, a folder on the way gives ERROR_PATH_NOT_FOUND, and so does an empty path.
// Both kinds of separator have to work.
TEST_F(Files, OpenFailuresNameWhatIsMissing) {
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {folder_ + "/missing.dat", ERROR_FILE_NOT_FOUND},
      {folder_ + "\\missing.dat", ERROR_FILE_NOT_FOUND},
      {folder_ + "/no/such/folder/x.dat", ERROR_PATH_NOT_FOUND},
      {folder_, ERROR_ACCESS_DENIED},  // a folder is not a file
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFileA(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST_F(Files, SharingFollowsTheWindowsRulesBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    // Sharing is checked both ways: the access of each handle has to be allowed by the share mode
    // of the other. In W, SW then R, SR | SW the second shares the first's writing, but the first
    // does not share reading, so the second is refused.
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {R, 0, R, SR | SW, false},          // the first shares nothing
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},         // the first does not share writing
      {W, SR | SW, R, SR, false},         // the second does not share the first's writing
      {R | W, SR | SW, R | W, SR | SW, true},
      {W, SW, R, SR | SW, false},
      {W, SW, W, SW, true},
      {0, 0, R | W, 0, true},             // no data access: no part in sharing
      {R, SR | SW, 0, 0, true},
  };
  Put("data");
  for (const Case& c : cases) {
    // Shifted down by 30, GENERIC_WRITE (0x40000000) is 1, GENERIC_READ (0x80000000) is 2 and both
    // together are 3, so the third row is labelled 2/1 then 1/3.
    const std::string label = std::to_string(c.firstAccess >> 30) + "/" +
                              std::to_string(c.firstShare) + " then " +
                              std::to_string(c.secondAccess >> 30) + "/" +
                              std::to_string(c.secondShare);
    HANDLE first = Open(c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << label;
    HANDLE second = Open(c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << label;
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << label;
    else
      CloseHandle(second);
    CloseHandle(first);
    // The same request has to succeed on its own, so a refusal above came from the first handle
    // and not from the request.
    HANDLE again = Open(c.secondAccess, c.secondShare);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << label << ": closing the first frees the file";
    CloseHandle(again);
  }
}

TEST_F(Files, ARefusedOpenDestroysNothing) {
  Put("precious");
  HANDLE holder = Open(GENERIC_READ, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so sharing has to be checked before anything is truncated;
  // the text read after the holder is closed shows that it was.
  EXPECT_EQ(Open(GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(holder);
  EXPECT_EQ(Contents(), "precious");

  HANDLE sharing = Open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(DeleteFileA(path_.c_str())) << "a file shared for deletion goes";
  // On Windows a deleted file can keep its name until its last handle is closed, so the check that
  // it is gone comes after this.
  CloseHandle(sharing);
  EXPECT_EQ(Contents(), "<none>");
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA((folder_ + "/no/such.dat").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A child process holds the file without sharing until it is terminated.
TEST_F(Files, AnotherProcessesOpenCountsUntilItEnds) {
  Put("error code");
  // The child takes its orders from the environment, so this variable and CHILD_READY have to be
  // set before Start.
  const zrt_test::ScopedVariable action("CHILD_ACTION", ("hold:" + path_).c_str());
  const std::string readyName = "zrt-files-held-" + std::to_string(GetCurrentProcessId());
  // A manual-reset event, not signalled at first. It is created before the child starts, so it
  // exists by the time the child is ready.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  ASSERT_NE(ready, nullptr);
  const zrt_test::ScopedVariable readyVariable("CHILD_READY", readyName.c_str());
  HANDLE child = zrt_test::Start(zrt_test::Helper("child_process"), "child_process");
  ASSERT_NE(child, nullptr);
  // Without this wait the open below could come before the child holds the file, and succeed.
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(Open(GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  // The child gets no chance to close its handle. The 9 is the exit code given here and expected
  // back from Finish, which comes before the file is opened again.
  EXPECT_TRUE(TerminateProcess(child, 9));
  EXPECT_EQ(zrt_test::Finish(child), 9u);
  HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "a terminated holder leaves no lock behind";
  CloseHandle(file);
  CloseHandle(ready);
}

TEST_F(Files, ReadsAndWritesMoveWholeBuffersAndRespectTheAccess) {
  HANDLE writer = Open(GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const std::string data(100000, 'z');
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(writer, data.data(), static_cast<DWORD>(data.size()), &done, nullptr));
  EXPECT_EQ(done, data.size());
  char small[4];
  EXPECT_FALSE(ReadFile(writer, small, sizeof small, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FlushFileBuffers(writer));
  // Starts at 1, so the 0 expected below shows that GetFileSize wrote the high half.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(writer, &high), data.size());
  EXPECT_EQ(high, 0u);
  CloseHandle(writer);

  HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Ten bytes more than the file holds, so the read asks for 100010 bytes and has to report
  // 100000.
  std::string back(data.size() + 10, '\0');
  EXPECT_TRUE(ReadFile(reader, &back[0], static_cast<DWORD>(back.size()), &done, nullptr));
  EXPECT_EQ(done, data.size()) << "a read stops at the end of the file";
  EXPECT_EQ(back.substr(0, done), data);
  EXPECT_TRUE(ReadFile(reader, small, sizeof small, &done, nullptr));
  EXPECT_EQ(done, 0u) << "at the end a read succeeds with nothing";
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  EXPECT_FALSE(ReadFile(reader, small, sizeof small, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, AppendDataWritesEveryCallAtTheEndEvenAfterOthersWrote) {
  Put("start;");
  // Both appenders share writing, because appending counts as writing and the second open would
  // otherwise be refused.
  HANDLE first = Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  HANDLE second = Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  // The file holds 6 bytes at first, 9 after a1; and 11 after the first b;. A handle that kept its
  // own position would write a2; at 9, over the b;, so the text expected below shows that a write
  // goes to the end as it is at that moment.
  for (const char* line : {"a1;", "a2;"}) {
    EXPECT_TRUE(WriteFile(first, line, 3, &done, nullptr));
    EXPECT_TRUE(WriteFile(second, "b;", 2, &done, nullptr));
  }
  char small[4];
  EXPECT_FALSE(ReadFile(first, small, sizeof small, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(first);
  CloseHandle(second);
  EXPECT_EQ(Contents(), "start;a1;b;a2;b;");
  // Appending is writing for the sharing rules: a reader that shares no writing is refused.
  HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE appender = Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(appender, INVALID_HANDLE_VALUE);
  CloseHandle(appender);
  CloseHandle(reader);
  reader = Open(GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(reader);
  // A new file is made by OPEN_ALWAYS.
  path_ = scratch_.Path("transcript.jsonl");
  appender = Open(FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(appender, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS had to make this file, so the last error is not the ERROR_ALREADY_EXISTS it leaves
  // for one it found.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(WriteFile(appender, "x", 1, &done, nullptr));
  CloseHandle(appender);
  EXPECT_EQ(Contents(), "x");
}

}  // namespace
