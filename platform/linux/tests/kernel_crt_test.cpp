// The C run-time extras (_strupr, _strdup, _itoa, _stat64, _ctime64) and the clock functions
// (GetLocalTime, GetTickCount, Sleep).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win32.h"

// The Windows structure's members, not the POSIX macros of the same names.
#undef st_atime
#undef st_mtime
#undef st_ctime

namespace {

// Checks the C run-time extras against tables of exact results, and the clock calls against what
// the C library, /proc/uptime or a steady clock says. The calendar tests share a fixture that sets
// the time zone to UTC before each test and puts the old setting back afterwards, so their
// expected texts hold on a machine in another zone. The file test works in a temporary folder of
// its own, and the sleep test sets up its signals inside its own body.
TEST(CrtExtras, StruprChangesTheAsciiLettersOnly) {
  // An array and not a pointer to a literal, because _strupr writes in place and returns the same
  // address. The bytes 0xe4 and 0xfc must come out unchanged.
  char text[] = "key_Name 09 \xe4\xfc z";
  EXPECT_EQ(_strupr(text), text);
  EXPECT_STREQ(text, "KEY_NAME 09 \xe4\xfc Z");
}

TEST(CrtExtras, StrdupCopiesIntoTheCHeap) {
  const char* original = "STR_ZRT_TITLE";
  char* copy = _strdup(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  std::free(copy);
  EXPECT_EQ(_strdup(nullptr), nullptr);
}

TEST(CrtExtras, ItoaWritesSignedDecimalAndUnsignedOtherRadixes) {
  struct Case {
    int value;
    int radix;
    const char* text;
  } cases[] = {
      {0, 10, "0"},
      {1001, 10, "1001"},
      {-123, 10, "-123"},
      {INT_MIN, 10, "-2147483648"},
      {255, 16, "ff"},
      {-1, 16, "ffffffff"},
      {5, 2, "101"},
      {-1, 2, "11111111111111111111111111111111"},
      {35, 36, "z"},
      {8, 8, "10"},
      {42, 1, ""},
      {42, 37, ""},
  };
  for (const Case& c : cases) {
    // The longest result is -1 in radix 2: 32 digits and the closing zero make 33.
    char buffer[33];
    // The filler shows a missing closing zero. It also means that the refused radixes 1 and 37
    // have to write an empty string themselves.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
  }
}

class WithUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Kept apart from the value, so that an unset TZ is removed again and not restored as an empty
    // one.
    hadTz_ = tz != nullptr;
    // Copied before setenv, which may invalidate the pointer that getenv gave.
    if (tz) savedTz_ = tz;
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ now; TearDown does the same after restoring it.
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

TEST_F(WithUtc, Ctime64WritesTheWindowsLayout) {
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
    // The first row is 2 January 1980: 315619200 seconds lead to its midnight, and the remaining
    // 7435 are 2 h 3 min 55 s.
    const char* text = _ctime64(&c.time);
    if (c.text)
      EXPECT_STREQ(text, c.text) << c.time;
    else
      EXPECT_EQ(text, nullptr) << c.time;
  }
}

TEST_F(WithUtc, GetLocalTimeIsTheLocalCalendarTime) {
  // The second may change around the call, so each second from before to after is tried and one
  // match is enough.
  const time_t before = time(nullptr);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const time_t after = time(nullptr);
  bool matched = false;
  for (time_t t = before; t <= after && !matched; ++t) {
    tm expected;
    // UTC is the local zone under this fixture, so gmtime_r gives the local calendar time.
    gmtime_r(&t, &expected);
    matched = now.wYear == expected.tm_year + 1900 && now.wMonth == expected.tm_mon + 1 &&
              now.wDay == expected.tm_mday && now.wDayOfWeek == expected.tm_wday &&
              now.wHour == expected.tm_hour && now.wMinute == expected.tm_min &&
              now.wSecond == expected.tm_sec;
  }
  EXPECT_TRUE(matched) << now.wYear << "-" << now.wMonth << "-" << now.wDay << " " << now.wHour
                       << ":" << now.wMinute << ":" << now.wSecond;
  EXPECT_LT(now.wMilliseconds, 1000);
}

TEST(CrtExtras, Stat64DescribesFilesAndFoldersAsTheWindowsLibraryDoes) {
  char pattern[] = "/tmp/zrt-stat-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/ZRTLauncher";
  // The temporary stream closes at the end of this statement. The 1234 bytes are then written, and
  // no later write disturbs the times set next.
  std::ofstream(file) << std::string(1234, 'x');
  // The access time comes first, then the modification time; they differ so that swapped members
  // would show.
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

TEST(Clock, TheTickCountCountsFromBoot) {
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  // Both figures are compared in seconds, and the tolerance of 5 covers the time between the two
  // readings.
  const double ticks = GetTickCount() / 1000.0;
  const double wrapped = static_cast<double>(static_cast<DWORD>(uptime * 1000)) / 1000.0;
  EXPECT_NEAR(ticks, wrapped, 5.0);
}

void IgnoreAlarm(int) {}

// The timer fires about every 10 ms, so a Sleep that gave up at the first interruption would end
// far short of 200 ms.
TEST(Clock, SleepLastsItsTimeThoughSignalsArrive) {
  struct sigaction action = {};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the signal interrupts system calls
  struct sigaction previous;
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval every10ms = {{0, 10000}, {0, 10000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
  const auto start = std::chrono::steady_clock::now();
  Sleep(200);
  const auto slept = std::chrono::steady_clock::now() - start;
  // The timer stops before the old handler returns, because the default action of SIGALRM ends the
  // process.
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count(), 200);
}

}  // namespace
