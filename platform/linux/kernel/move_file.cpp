// MoveFileExA over rename(2): the name changes in one step, which is what makes a file built
// under a temporary name appear whole. Without MOVEFILE_REPLACE_EXISTING the new name must be
// free, which renameat2's RENAME_NOREPLACE checks in the same step.
#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_sharing.h"
#include "path_errors.h"
#include "paths.h"
#include "win32.h"

namespace zrt {
namespace {

// MOVEFILE_COPY_ALLOWED only permits a copy across volumes, which is not offered: within one
// file system the move is the same.
const DWORD kKnownFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Errno of a rename that keeps an existing new name, 0 on success.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link cannot take an existing name either. Folders
  // cannot be linked; they are renamed after a check.
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) {
    if (lstat(to.c_str(), &info) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// The folder's entries reach the disk (the file's own data is the writer's business).
void SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

DWORD MoveError(int error, const std::string& from) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY: return ERROR_ALREADY_EXISTS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOENT: {
      // The source is missing (or its folder), else the new name's folder.
      struct stat info;
      return lstat(from.c_str(), &info) != 0 ? ErrorForPath(ENOENT, from) : ERROR_PATH_NOT_FOUND;
    }
    default: return ErrorFromErrno(error);
  }
}

}  // namespace
}  // namespace zrt

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  using namespace zrt;
  // No name, or an empty one, names no file; a null new name (which only schedules a deletion
  // at the next start of the system) is refused.
  if (!existingFileName || !*existingFileName || (newFileName && !*newFileName)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!newFileName || (flags & ~kKnownFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = ToPosixPath(existingFileName);
  const std::string to = ToPosixPath(newFileName);
  // Both names change: neither file may be open without sharing deletion.
  const NameChange change(from, to);
  if (change.Refused()) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  int error = 0;
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    struct stat info;
    // rename(2) would replace an empty folder; Windows replaces files only.
    if (lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) error = errno;
  } else {
    error = RenameNoReplace(from, to);
  }
  if (error != 0) {
    SetLastError(MoveError(error, from));
    return FALSE;
  }
  if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(to);
  return TRUE;
}
