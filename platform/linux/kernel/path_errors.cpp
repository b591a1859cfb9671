/*
 * Refines ENOENT with one stat of the parent folder; other errno values go straight through
 * ErrorFromErrno.
 */
#include "path_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "paths.h"

namespace zrt {

DWORD ErrorForPath(int error, const std::string& posixPath) {
  if (error != ENOENT) return ErrorFromErrno(error);
  const size_t slash = posixPath.find_last_of('/');
  // "name" and "/name" have no parent worth testing, so only the last component can be missing.
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat info;
  const bool folderThere = stat(posixPath.substr(0, slash).c_str(), &info) == 0;
  return folderThere && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace zrt
