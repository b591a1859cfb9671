// Files: open dispositions and their errors, sharing between handles of this process and of
// another one (also one that is killed), deletion of a file in use, reads and writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "win32.h"

namespace {

// Runs the Win32-style file calls against real files on Linux and checks the result, the last
// error and the bytes left on disk. The fixture gives a test its own temporary folder and one path
// in it; Open goes through CreateFileA, while Put and Contents use plain C++ streams, so the bytes
// are prepared and inspected apart from the calls under test. The last error is one shared value,
// so it is read before another of these calls can change it. Two tests fork a child, which reports
// through a pipe or its exit status, because a gtest failure recorded in the child would not reach
// the parent.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zrt-files-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/ZRTError.DAT";
  }
  // The single quotes keep the path one shell word. With -f it does not matter whether the test
  // has already deleted its file.
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller's next step. Older text is truncated.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return "<none>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The path is taken from path_ at the time of the call, so a test that changes path_ redirects
  // Open, Put and Contents together.
  HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(path_.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }

  std::string folder_;
  std::string path_;
};

TEST_F(Files, DispositionsCreateOpenAndTruncateAsOnWindows) {
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  // One row is one open of a file that is absent or holds "old". For CREATE_ALWAYS on an existing
  // file the handle is valid, yet the last error is ERROR_ALREADY_EXISTS and the text afterwards
  // is "": a set error does not mean that the open failed.
  struct Case {
    DWORD disposition;
    DWORD access;
    bool exists;
    bool opens;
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
      {TRUNCATE_EXISTING, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, "old"},
      {0, RW, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const Case& c : cases) {
    // On the first row there is nothing to remove, and that failure is ignored. Later rows need it
    // to get rid of the file the previous row left.
    std::remove(path_.c_str());
    if (c.exists) Put("old");
    // No row expects 12345, so a row with error 0 also proves that a successful open resets the
    // last error.
    SetLastError(12345);
    HANDLE file = Open(c.access, 0, c.disposition);
    const std::string label = std::to_string(c.disposition) + (c.exists ? " existing" : " new");
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << label;
    EXPECT_EQ(GetLastError(), c.error) << label;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(Contents(), c.after) << label;
  }
}

TEST_F(Files, OpenFailuresNameWhatIsMissing) {
  // The code depends on which part of the path is absent: a missing last name gives
  // ERROR_FILE_NOT_FOUND, a missing folder above it ERROR_PATH_NOT_FOUND.
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {folder_ + "/missing.dat", ERROR_FILE_NOT_FOUND},
      {folder_ + "\\missing.dat", ERROR_FILE_NOT_FOUND},
      {folder_ + "/no/such/folder/x.dat", ERROR_PATH_NOT_FOUND},
      {folder_, ERROR_ACCESS_DENIED},  // a folder is not a file
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFileA(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST_F(Files, NamesThatAreNoRegularFileAreRefusedWithoutWaiting) {
  // An open that waited (a FIFO without a writer or reader) would hang: a watchdog ends the
  // program instead.
  alarm(30);
  const std::string fifo = folder_ + "/fifo", socketPath = folder_ + "/socket";
  // The link itself is neither a FIFO nor a socket, so refusing it requires looking at what it
  // points to.
  const std::string toFifo = folder_ + "/link-to-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The result is cut to the field and terminated. The path here has 33 characters, well inside
  // the 108 bytes Linux gives sun_path.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket's name in the folder; nothing has to listen on it for the
  // opens below.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  // The six rows are tried on each of the four paths, 24 opens in total. CREATE_NEW differs from
  // the rest because a taken name is already its error, whatever kind of file has it.
  struct Case {
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {RW, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {RW, TRUNCATE_EXISTING, ERROR_ACCESS_DENIED},
      {RW, CREATE_NEW, ERROR_FILE_EXISTS},
  };
  for (const std::string& path : {fifo, toFifo, socketPath, std::string("/dev/null")}) {
    for (const Case& c : cases) {
      const std::string label = path + " disposition " + std::to_string(c.disposition);
      SetLastError(12345);
      HANDLE file = CreateFileA(path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE) << label;
      EXPECT_EQ(GetLastError(), c.error) << label;
      // Reached only after the expectation above has failed; it keeps a wrongly opened handle from
      // affecting the next rows.
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  struct stat info;
  // CREATE_ALWAYS and TRUNCATE_EXISTING were among the refused opens, so this shows that neither
  // put a regular file in the FIFO's place.
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // left as it was
  close(listener);
  // The alarm belongs to the whole process; left pending, it would end the program in the middle
  // of a later test.
  alarm(0);
}

TEST_F(Files, SharingFollowsTheWindowsRulesBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // Sharing is checked both ways: the second access must be within the first share, and the first
  // access within the second share. In {W, SR | SW, R, SR} the first allows reading, but the
  // second does not allow the writing the first already holds, so it is refused.
  struct Case {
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
    // The shift by 30 brings the two access bits down to 2 for reading and 1 for writing. The row
    // {R, SR, W, SR | SW} is therefore labelled "2/1 then 1/3".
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
    // The same open must now work even where it was just refused, so the refusal depends on the
    // open handle and leaves nothing behind.
    HANDLE again = Open(c.secondAccess, c.secondShare);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << label << ": closing the first frees the file";
    CloseHandle(again);
  }
}

TEST_F(Files, ARefusedOpenDestroysNothing) {
  Put("precious");
  HANDLE holder = Open(GENERIC_READ, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so the sharing check has to come before the truncation.
  // Checking afterwards would return the right error with the text already lost.
  EXPECT_EQ(Open(GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Deleting takes part in sharing too: the holder did not give FILE_SHARE_DELETE, so the name
  // stays.
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The plain stream does not go through the sharing rules, so it can read the file while the
  // holder shares nothing.
  EXPECT_EQ(Contents(), "precious");
  CloseHandle(holder);

  HANDLE sharing = Open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(DeleteFileA(path_.c_str())) << "a file shared for deletion goes";
  CloseHandle(sharing);
  // Looked at after the last handle is closed, so it holds whether the name goes at the delete or
  // at the close.
  EXPECT_EQ(Contents(), "<none>");
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA((folder_ + "/no/such.dat").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A child process holds the file without sharing until it is killed.
TEST_F(Files, AnotherProcessesOpenCountsUntilItDies) {
  Put("error code");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE file = Open(GENERIC_READ, 0);
    // The child sends its result as one byte, 'y' or 'n'. The parent's read blocks until it
    // arrives, which puts the child's open before the parent's.
    const char state = file == INVALID_HANDLE_VALUE ? 'n' : 'y';
    // _exit leaves at once, without running the rest of the test program or flushing output
    // buffers copied from the parent.
    if (write(ready[1], &state, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  // The parent offers to share reading, but that is not enough: the child's open shares nothing.
  EXPECT_EQ(Open(GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  // SIGKILL cannot be caught, so the child never calls CloseHandle and the release is left to the
  // system.
  kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting for the child first ensures that its files are closed
  // before the next open; without it the open could still be refused.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "a killed holder leaves no lock behind";
  CloseHandle(file);
  close(ready[0]);
  close(ready[1]);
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
  // Starts at 1 so that the 0 below proves that the call wrote the high half of the size.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(writer, &high), data.size());
  EXPECT_EQ(high, 0u);
  CloseHandle(writer);

  HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Ten bytes more than the file holds: the read asks for 100010, succeeds, and reports 100000.
  std::string back(data.size() + 10, '\0');
  EXPECT_TRUE(ReadFile(reader, &back[0], static_cast<DWORD>(back.size()), &done, nullptr));
  EXPECT_EQ(done, data.size()) << "a read stops at the end of the file";
  EXPECT_EQ(back.substr(0, done), data);
  // The previous read left the position at the end. The end of the file is thus told by TRUE with
  // a count of 0, and an error by FALSE.
  EXPECT_TRUE(ReadFile(reader, small, sizeof small, &done, nullptr));
  EXPECT_EQ(done, 0u) << "at the end a read succeeds with nothing";
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  // Nothing is opened after the close, so the old handle value cannot have been given to another
  // file.
  EXPECT_FALSE(ReadFile(reader, small, sizeof small, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, AppendDataWritesEveryCallAtTheEndEvenAfterOthersWrote) {
  Put("start;");
  // Both handles are open before either writes. "start;" is 6 bytes, so "a1;" goes to offset 6,
  // "b;" to 9, "a2;" to 11 and the last "b;" to 14; a handle that kept its own offset from the
  // open would write over the other's text.
  HANDLE first = Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  HANDLE second = Open(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  for (const char* line : {"a1;", "a2;"}) {
    EXPECT_TRUE(WriteFile(first, line, 3, &done, nullptr));
    EXPECT_TRUE(WriteFile(second, "b;", 2, &done, nullptr));
  }
  char small[4];
  // The append right alone does not include reading.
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
  path_ = folder_ + "/transcript.jsonl";
  // path_ now names an absent file. OPEN_ALWAYS reports ERROR_SUCCESS when it creates the file,
  // where an existing one would give ERROR_ALREADY_EXISTS.
  appender = Open(FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(appender, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(WriteFile(appender, "x", 1, &done, nullptr));
  CloseHandle(appender);
  EXPECT_EQ(Contents(), "x");
}

TEST(StandardHandles, ReadAndWriteThePipesOfTheProcess) {
  // input carries bytes from the parent to the child's standard input, output carries the child's
  // standard error back.
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The pipes must be in place as descriptors 0 and 2 before the standard handles are used.
    dup2(input[0], 0);
    dup2(output[1], 2);
    // The child's own copy of the write end has to go, or its last read would wait forever for a
    // writer that is itself.
    close(input[1]);
    close(output[0]);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // Asking twice must give the same handle. The exit codes 10 to 13 tell the parent which step
    // failed.
    if (in == INVALID_HANDLE_VALUE || !in || in != GetStdHandle(STD_INPUT_HANDLE)) _exit(10);
    char buffer[64];
    DWORD got = 0;
    // A pipe gives what has arrived, without waiting for the whole buffer.
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got != 6) _exit(11);
    DWORD wrote = 0;
    if (!WriteFile(err, buffer, got, &wrote, nullptr) || wrote != got) _exit(12);
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got != 0) _exit(13);  // the end
    _exit(0);
  }
  close(input[0]);
  // Without this copy closed, a child that died before writing would leave the parent's read
  // waiting instead of ending with 0.
  close(output[1]);
  ASSERT_EQ(write(input[1], "hello\n", 6), 6);
  char back[16] = "";
  ASSERT_EQ(read(output[0], back, sizeof back), 6);
  // This is the end of input that the child's second ReadFile waits for. It must come before
  // waitpid, or parent and child would wait for each other.
  close(input[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(back, 6), "hello\n");
  close(output[0]);
  EXPECT_EQ(GetStdHandle(12345), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
