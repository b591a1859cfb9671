/*
 * Swaps separators one for one in either direction and maps errno values to Win32 codes through a
 * single switch. Other characters stay as they are, so "C:\a" becomes "C:/a" with its drive letter
 * kept; nothing here looks at the file system or sets the last error.
 */
#include "paths.h"

#include <cerrno>

#include "win32.h"

namespace zrt {

std::string ToPosixPath(const char* windowsPath) {
  // A null pointer counts as an empty path.
  std::string path = windowsPath ? windowsPath : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ToWindowsPath(const std::string& posixPath) {
  std::string path = posixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

unsigned long ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    // Errno values without a case above, such as EIO, end here.
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace zrt
