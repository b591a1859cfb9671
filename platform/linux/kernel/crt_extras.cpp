// The C run-time extras of the Windows C library: _strupr, _strdup, _itoa, _stat64, _ctime64.
// 64-bit file sizes and times, as the Windows library's 64-bit variants have them.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paths.h"
#include "win32.h"

// The Windows structure's members, not the POSIX macros of the same names.
#undef st_atime
#undef st_mtime
#undef st_ctime

char* _strupr(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return text;
}

char* _strdup(const char* text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));  // released by the caller with free
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Radix 2 to 36, lower-case digits; a sign only in radix 10, other radixes show the value's
// 32 bits as unsigned. The buffer needs up to 33 bytes. An invalid radix gives "".
char* _itoa(int value, char* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    errno = EINVAL;
    return buffer;
  }
  const bool negative = radix == 10 && value < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char digits[33];
  int count = 0;
  do {
    const unsigned digit = magnitude % static_cast<unsigned>(radix);
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (count) *out++ = digits[--count];
  *out = '\0';
  return buffer;
}

// The Windows library's view of a file: drive 0, inode 0, no owner; the permission bits are
// the owner's, repeated for group and others as the Windows library does.
int _stat64(const char* path, struct _stat64* info) {
  if (!path || !info) {
    errno = EINVAL;
    return -1;
  }
  struct stat status;
  if (stat(zrt::ToPosixPath(path).c_str(), &status) != 0) return -1;
  std::memset(info, 0, sizeof *info);
  unsigned short mode = S_ISDIR(status.st_mode) ? 0x4000 : S_ISREG(status.st_mode) ? 0x8000 : 0;
  const unsigned owner = status.st_mode & 0700;
  mode |= static_cast<unsigned short>(owner | (owner >> 3) | (owner >> 6));
  info->st_mode = mode;
  info->st_nlink = static_cast<short>(status.st_nlink);
  info->st_size = static_cast<__int64>(status.st_size);
  info->st_atime = status.st_atim.tv_sec;
  info->st_mtime = status.st_mtim.tv_sec;
  info->st_ctime = status.st_ctim.tv_sec;
  return 0;
}

// "Wed Jan 02 02:03:55 1980\n" in local time, in a buffer of the calling thread that the next
// call overwrites; null (EINVAL) for a time before 1970 or after the year 3000.
char* _ctime64(const __time64_t* time) {
  static thread_local char text[64];  // 26 are used; room for any year the checks let through
  static const char days[] = "SunMonTueWedThuFriSat";
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const __time64_t latest = 32535215999LL;  // 3000-12-31 23:59:59 UTC
  if (!time || *time < 0 || *time > latest) {
    errno = EINVAL;
    return nullptr;
  }
  const time_t seconds = static_cast<time_t>(*time);
  tm local;
  if (static_cast<__time64_t>(seconds) != *time || !localtime_r(&seconds, &local)) {
    errno = EINVAL;  // beyond this system's time_t
    return nullptr;
  }
  std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %04d\n",
                days + 3 * local.tm_wday, months + 3 * local.tm_mon, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return text;
}
