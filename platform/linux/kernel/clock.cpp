// The tick count, the local time and Sleep.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "win32.h"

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
