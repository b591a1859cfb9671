// win32_crt.h: the C run-time extras of the Win32 subset (the Microsoft C
// run-time on Windows; platform_kernel on Linux).
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include "win32_types.h"

// ---------------------------------------------------------------------------------------------
// C run-time extras. The standard C library (vsprintf, sprintf, free, ...) is used as it is.

typedef long long __time64_t;

// <sys/stat.h> makes st_atime, st_mtime and st_ctime macros; this structure keeps its own
// member names whatever was included before.
#pragma push_macro("st_atime")
#pragma push_macro("st_mtime")
#pragma push_macro("st_ctime")
#undef st_atime
#undef st_mtime
#undef st_ctime
struct _stat64 {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  __int64 st_size;
  __time64_t st_atime;
  __time64_t st_mtime;
  __time64_t st_ctime;
};
#pragma pop_macro("st_atime")
#pragma pop_macro("st_mtime")
#pragma pop_macro("st_ctime")

char* _strupr(char* text);  // ASCII a to z only, as under the "C" locale
char* _strdup(const char* text);
char* _itoa(int value, char* buffer, int radix);
int _stat64(const char* path, struct _stat64* info);
char* _ctime64(const __time64_t* time);  // "Wed Jan 02 02:03:55 1980\n", local time

// _beginthreadex starts a thread as CreateThread does (win32_kernel.h: handles, exit codes,
// CREATE_SUSPENDED not offered).
uintptr_t _beginthreadex(void* security, unsigned stackSize,
                         unsigned(__stdcall* startAddress)(void*), void* argument,
                         unsigned initFlag, unsigned* threadId);

#endif  // _WIN32
