// What only the Linux layer can show of the C run-time extras and the clock: the time zone
// from TZ, exact file times set by utime, the tick count against /proc/uptime, and a Sleep
// that signals do not cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "win32.h"

// The Windows structure's members, not the POSIX macros of the same names.
#undef st_atime
#undef st_mtime
#undef st_ctime

namespace {

class WithUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) savedTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool hadTz_ = false;
  std::string savedTz_;
};

TEST_F(WithUtc, Ctime64WritesTheWindowsLayoutInUtc) {
  struct Case {
    __time64_t time;
    const char* text;  // null: refused
  } cases[] = {
      {315626635, "Wed Jan 02 02:03:55 1980\n"},
      {0, "Thu Jan 01 00:00:00 1970\n"},
      {4102444800LL, "Fri Jan 01 00:00:00 2100\n"},  // past 2038
      {-1, nullptr},
      {32535216000LL, nullptr},  // after the year 3000
  };
  for (const Case& c : cases) {
    const char* text = _ctime64(&c.time);
    if (c.text)
      EXPECT_STREQ(text, c.text) << c.time;
    else
      EXPECT_EQ(text, nullptr) << c.time;
  }
}

TEST(LinuxCrtExtras, Stat64GivesTheFileTimesExactly) {
  char pattern[] = "/tmp/zrt-stat-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/ZRTLauncher";
  std::ofstream(file) << std::string(1234, 'x');
  utimbuf times = {1000000000, 1200000000};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  std::string windowsFile = file;
  for (char& c : windowsFile)
    if (c == '/') c = '\\';

  struct _stat64 info;
  ASSERT_EQ(_stat64(windowsFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 1234);
  EXPECT_EQ(info.st_mtime, 1200000000);
  EXPECT_EQ(info.st_atime, 1000000000);
  EXPECT_EQ(info.st_mode & 0xF000, 0x8000);
  ASSERT_EQ(_stat64(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0xF000, 0x4000);
  errno = 0;
  EXPECT_EQ(_stat64((folder + "/missing").c_str(), &info), -1);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(LinuxClock, TheTickCountCountsFromBoot) {
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  const double ticks = GetTickCount() / 1000.0;
  const double wrapped = static_cast<double>(static_cast<DWORD>(uptime * 1000)) / 1000.0;
  EXPECT_NEAR(ticks, wrapped, 5.0);
}

void IgnoreAlarm(int) {}

TEST(LinuxClock, SleepLastsItsTimeThoughSignalsArrive) {
  struct sigaction action = {};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the signal interrupts system calls
  struct sigaction previous;
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval every10ms = {{0, 10000}, {0, 10000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
  const auto start = std::chrono::steady_clock::now();
  Sleep(200);
  const auto slept = std::chrono::steady_clock::now() - start;
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count(), 200);
}

}  // namespace
