// The process's environment variables.
#include <cstdlib>
#include <cstring>

#include "win32.h"

// Reads and changes variables through the C library, reporting failures through the last error.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const char* value = name && *name ? std::getenv(name) : nullptr;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const size_t length = std::strlen(value);
  if (length >= 0xFFFFFFFFu) {  // cannot be told in a DWORD with its zero
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // For the value "abc", a size of 3 returns 4 and copies nothing; a size of 4 copies it and
  // returns 3.
  if (!buffer || length + 1 > size) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, value, length + 1);
  return static_cast<DWORD>(length);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null value removes the variable, while an empty string sets it to empty.
  const int result = value ? setenv(name, value, 1) : unsetenv(name);
  if (result != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
