// What only the Linux layer can show of files: names that are no regular file (FIFOs,
// sockets, devices) are refused without waiting; the standard handles on the process's descriptors.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "win32.h"

namespace {

class LinuxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds the
    // real folder name afterwards.
    char pattern[] = "/tmp/zrt-files-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/ZRTError.DAT";
  }
  // Also removes the socket's name, which bind leaves on disk after the descriptor is closed.
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

  HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(path_.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }

  std::string folder_;
  std::string path_;
};

TEST_F(LinuxFiles, NamesThatAreNoRegularFileAreRefusedWithoutWaiting) {
  // An open that waited (a FIFO without a writer or reader) would hang: a watchdog ends the
  // program instead.
  alarm(30);
  const std::string fifo = folder_ + "/fifo", socketPath = folder_ + "/socket";
  // The link shows that the check looks at what a name leads to, not at the name itself.
  const std::string toFifo = folder_ + "/link-to-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // bind alone creates the socket's name on disk; nothing has to listen or connect.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  // CREATE_NEW fails because the name is taken, whatever its type; the other dispositions get as
  // far as the type and are denied.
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
  // /dev/null normally opens for everyone at once, so its refusal must come from its type, not
  // from permissions or waiting.
  for (const std::string& path : {fifo, toFifo, socketPath, std::string("/dev/null")}) {
    for (const Case& c : cases) {
      const std::string label = path + " disposition " + std::to_string(c.disposition);
      // A value no case expects, so an error left by the previous round cannot pass for this
      // one's.
      SetLastError(12345);
      HANDLE file = CreateFileA(path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE) << label;
      EXPECT_EQ(GetLastError(), c.error) << label;
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  // CREATE_ALWAYS and TRUNCATE_EXISTING must not have replaced the FIFO with a regular file.
  struct stat info;
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // left as it was
  close(listener);
  // Without this the pending alarm would end a later test of the same program.
  alarm(0);
}

TEST(StandardHandles, ReadAndWriteThePipesOfTheProcess) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, so it never returns into the test runner; codes 10 to 13
  // tell which step failed.
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 2);
    // While the child held this write end itself, its last read would wait forever instead of
    // finding the end.
    close(input[1]);
    close(output[0]);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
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
  // With the parent's copy closed, a child that dies early makes the read below return 0 rather
  // than block.
  close(output[1]);
  ASSERT_EQ(write(input[1], "hello\n", 6), 6);
  char back[16] = "";
  ASSERT_EQ(read(output[0], back, sizeof back), 6);
  // Gives the child its end of input; waiting for the child first would leave both sides stuck.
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
