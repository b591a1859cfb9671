// The Win32 error of a failed file-system call on a path.
#pragma once

#include <string>

#include "win32.h"

namespace zrt {

// As ErrorFromErrno, but ENOENT tells a missing last component (ERROR_FILE_NOT_FOUND) from a
// missing folder on the way to it (ERROR_PATH_NOT_FOUND), as Windows does.
DWORD ErrorForPath(int error, const std::string& posixPath);

}  // namespace zrt
