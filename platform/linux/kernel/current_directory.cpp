// The current directory, handed out as a Windows path.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "path_errors.h"
#include "paths.h"
#include "win32.h"

// The length without the terminating zero; when the buffer is too small, the size it needs,
// zero included, and the buffer is left alone.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) {
    SetLastError(zrt::ErrorFromErrno(errno));
    return 0;
  }
  const std::string path = zrt::ToWindowsPath(folder);
  if (!buffer || path.size() + 1 > size) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!*path) {  // as the system names an empty path
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  const std::string posixPath = zrt::ToPosixPath(path);
  if (chdir(posixPath.c_str()) != 0) {
    const int error = errno;
    SetLastError(error == ENOTDIR ? ERROR_DIRECTORY : zrt::ErrorForPath(error, posixPath));
    return FALSE;
  }
  return TRUE;
}
