// The tick count, the local time and Sleep.
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "exceptions.h"
#include "win32.h"

namespace zrt {
namespace {

// Local time inside an unhandled-exception filter: localtime_r takes the C library's time-zone
// lock, which the interrupted thread may hold, and loads the zone with the heap the first
// time. The zone's offsets from UTC from a day before the filter was installed to a year and
// a month after are learnt beforehand instead; a later time keeps the last offset.
constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kLearntBefore = kDay, kLearntAfter = 400 * kDay;
constexpr int kZoneSegments = 32;

struct ZoneSegment {
  int64_t from;  // UTC seconds from which the offset holds
  long offset;   // seconds east of UTC
};
ZoneSegment zoneSegments[kZoneSegments];
std::atomic<int> zoneSegmentCount{0};

long OffsetAt(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm local;
  return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

long FilterOffsetAt(int64_t seconds) {
  const int count = zoneSegmentCount.load(std::memory_order_acquire);
  long offset = 0;
  for (int i = 0; i < count && zoneSegments[i].from <= seconds; ++i) offset = zoneSegments[i].offset;
  return offset;
}

// The civil date of a count of days since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// tm fields of the UTC time shifted by offset, with plain arithmetic only.
void LocalFields(int64_t seconds, long offset, tm& local) {
  const int64_t shifted = seconds + offset;
  int64_t days = shifted / kDay, rest = shifted % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  int year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  local.tm_year = year - 1900;
  local.tm_mon = static_cast<int>(month) - 1;
  local.tm_mday = static_cast<int>(day);
  local.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  local.tm_hour = static_cast<int>(rest / 3600);
  local.tm_min = static_cast<int>(rest / 60 % 60);
  local.tm_sec = static_cast<int>(rest % 60);
}

}  // namespace

void PrepareLocalTimeForFilters() {
  if (zoneSegmentCount.load() != 0) return;
  const int64_t now = time(nullptr);
  int count = 0;
  long offset = OffsetAt(now - kLearntBefore);
  zoneSegments[count++] = {INT64_MIN, offset};
  // Day by day, then to the second where the offset changes.
  for (int64_t at = now - kLearntBefore; at < now + kLearntAfter && count < kZoneSegments;
       at += kDay) {
    const long next = OffsetAt(at + kDay);
    if (next == offset) continue;
    int64_t unchanged = at, changed = at + kDay;
    while (changed - unchanged > 1) {
      const int64_t middle = unchanged + (changed - unchanged) / 2;
      (OffsetAt(middle) == offset ? unchanged : changed) = middle;
    }
    zoneSegments[count++] = {changed, next};
    offset = next;
  }
  zoneSegmentCount.store(count, std::memory_order_release);
}

}  // namespace zrt

// Milliseconds since boot, time spent suspended included, as Windows counts them; the 32-bit
// value wraps after about 49.7 days.
DWORD GetTickCount() {
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  const unsigned long long ms =
      static_cast<unsigned long long>(now.tv_sec) * 1000ull + now.tv_nsec / 1000000;
  return static_cast<DWORD>(ms & 0xFFFFFFFFull);
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  if (zrt::InUnhandledExceptionFilter())
    zrt::LocalFields(now.tv_sec, zrt::FilterOffsetAt(now.tv_sec), local);
  else
    localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);  // 0 is Sunday on both systems
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);  // no leap second
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

// Sleep(0) gives up the rest of the time slice; INFINITE never returns. Signals do not cut
// the sleep short.
void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  for (;;) {
    timespec remaining = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    if (milliseconds != INFINITE) return;
  }
}
