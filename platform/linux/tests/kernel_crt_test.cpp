// The C run-time extras (_strupr, _strdup, _itoa, _stat64, _ctime64) and the clock functions
// (GetLocalTime, GetTickCount, Sleep).
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "conformance.h"

// The Windows structure's members, not the POSIX macros of the same names.
#undef st_atime
#undef st_mtime
#undef st_ctime

namespace {

TEST(CrtExtras, StruprChangesTheAsciiLettersOnly) {
  // The two bytes above 0x7F must come through unchanged, whatever letters a code page makes of
  // them.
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
  // Freed with the C library's free, as callers do, so the copy has to come from that heap.
  std::free(copy);
  EXPECT_EQ(_strdup(nullptr), nullptr);
}

// Radix 10 alone writes a minus sign. Elsewhere the value is taken as 32 unsigned bits, so -1
// becomes eight f digits in radix 16 and 32 ones in radix 2.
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
  };
  for (const Case& c : cases) {
    // Room for the longest result, 32 binary digits, and its zero. The fill of X makes a missing
    // zero show up in the comparison.
    char buffer[33];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
  }
  if (ZRT_ON_LAYER("a radix outside 2 to 36 gives an empty text; the system's run-time does "
                   "not check it (Wine's writes past the buffer)")) {
    // The nearest values outside the range, one at each end.
    for (int radix : {1, 37}) {
      char buffer[33];
      std::memset(buffer, 'X', sizeof buffer);
      EXPECT_STREQ(_itoa(42, buffer, radix), "") << radix;
    }
  }
}

// The layout "Www Mmm dd hh:mm:ss yyyy\n" of the local time, as strftime writes it.
std::string LocalLayout(__time64_t time) {
  // The %d in the format pads the day with a zero, where the C library's own ctime pads with a
  // space.
  const std::time_t t = static_cast<std::time_t>(time);
  char text[32];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", std::localtime(&t));
  return text;
}

TEST(CrtExtras, Ctime64WritesTheWindowsLayoutOfTheLocalTime) {
  // The first two times fall on 2 January in UTC (1980 at 02:03:55, and 1970 at midnight), so they
  // show how a day of one digit is padded.
  for (__time64_t time : {315626635LL, 86400LL, 2000000000LL}) {
    const char* text = _ctime64(&time);
    ASSERT_NE(text, nullptr) << time;
    EXPECT_EQ(text, LocalLayout(time)) << time;
  }
  // 32535216000 is midnight UTC on 1 January 3001, just past the year 3000. Times before 1970 have
  // no text either.
  const __time64_t negative = -1, after3000 = 32535216000LL;
  EXPECT_EQ(_ctime64(&negative), nullptr);
  EXPECT_EQ(_ctime64(&after3000) != nullptr,
            ZRT_ON_WINE("Wine's run-time formats times after the year 3000, past the documented "
                        "limit"));
}

TEST(Clock, GetLocalTimeIsTheLocalCalendarTime) {
  const std::time_t before = std::time(nullptr);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  // The clock may pass into the next second between the calls, so any second from before to after
  // may match. The struct tm counts years from 1900 and months from 0, hence the + 1900 and + 1.
  for (std::time_t t = before; t <= after && !matched; ++t) {
    const std::tm expected = *std::localtime(&t);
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
  zrt_test::ScratchFolder folder("stat");
  ASSERT_TRUE(folder.Made());
  const std::string file = folder.Path("ZRTLauncher");
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(zrt_test::PutFile(file, std::string(1234, 'x')));
  const std::time_t after = std::time(nullptr);
  struct _stat64 info;
  ASSERT_EQ(_stat64(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 1234);
  EXPECT_GE(info.st_mtime, before - 2);  // file systems keep times to a second or two
  EXPECT_LE(info.st_mtime, after + 2);
  // The top four bits of the mode hold the file type: 0x8000 for a regular file here, 0x4000 for
  // the folder below.
  EXPECT_EQ(info.st_mode & 0xF000, 0x8000);
  ASSERT_EQ(_stat64(folder.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0xF000, 0x4000);
  // Cleared first, so that ENOENT can come from this call alone.
  errno = 0;
  EXPECT_EQ(_stat64(folder.Path("missing").c_str(), &info), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Clock, TheTickCountMovesOnWithTheTime) {
  // The slack for a tick that moves in steps: with 16 the shortest accepted time is 100 - 16 = 84
  // ms, with 0 it is the full 100 ms.
  const DWORD resolution =
      ZRT_ON_LAYER("the tick counts milliseconds; the system's steps with its timer, up to 16 ms")
          ? 0
          : 16;
  const DWORD start = GetTickCount();
  Sleep(100);
  const DWORD elapsed = GetTickCount() - start;  // unsigned: right across the wrap too
  EXPECT_GE(elapsed, 100 - resolution);
  // Wide enough for a busy machine, yet it catches a count that ran backwards, since the unsigned
  // difference would then be huge.
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
