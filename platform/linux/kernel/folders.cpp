// Folders and what a name is: the temporary folder, creating and removing folders, a name's
// attributes, and listing a folder's names against a pattern.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "handles.h"
#include "path_errors.h"
#include "paths.h"
#include "win32.h"

namespace zrt {
namespace {

// Read-only reflects the owner's write bit, not whether the caller may write: a file of mode 0444
// gets archive and read-only.
DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// An open listing: the folder's stream and the pattern its names are matched against.
class FolderListing final : public KernelObject {
 public:
  // Takes over the open stream, which the destructor closes, so a search that fails after this
  // point does not leak it.
  FolderListing(DIR* folder, std::string path, std::string pattern)
      : folder_(folder), path_(std::move(path)), pattern_(std::move(pattern)) {}
  ~FolderListing() override { closedir(folder_); }

  // The next matching name into data; false at the end.
  bool Next(WIN32_FIND_DATAA* data) {
    // The stream keeps its position between calls, so each call goes on after the last name
    // returned.
    while (const dirent* entry = readdir(folder_)) {
      // Windows matches names without regard to case; '*' and '?' are its only wildcards.
      if (fnmatch(pattern_.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
      const size_t length = std::strlen(entry->d_name);
      if (length >= MAX_PATH) continue;  // no name longer than the structure holds
      struct stat info;
      // Describes a symbolic link itself, not its target, whereas GetFileAttributesA follows
      // links.
      if (lstat((path_ + "/" + entry->d_name).c_str(), &info) != 0) continue;  // gone meanwhile
      // Clears what an earlier name left behind; fields not set below read as zero.
      std::memset(data, 0, sizeof *data);
      data->dwFileAttributes = AttributesOf(info);
      const uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
      // The size is split into two 32-bit halves: 5368709120 bytes gives 1 here and 1073741824 in
      // the low half.
      data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data->nFileSizeLow = static_cast<DWORD>(size);
      std::memcpy(data->cFileName, entry->d_name, length + 1);
      return true;
    }
    return false;
  }

 private:
  DIR* folder_;
  std::string path_;
  std::string pattern_;
};

// The pattern's characters that fnmatch would read as its own: '[' is a plain character on
// Windows.
std::string AsFnmatchPattern(const std::string& pattern) {
  std::string escaped;
  for (char c : pattern) {
    // A bracket set holding just '[' matches that one character: "a[1].txt" becomes "a[[]1].txt".
    // A backslash could not serve as the escape, because the match runs with FNM_NOESCAPE.
    if (c == '[') escaped += "[[]";
    else escaped += c;
  }
  return escaped;
}

}  // namespace
}  // namespace zrt

// Takes the first variable that is set and not empty, else /tmp, and ends the path with a
// backslash. The result counts the terminating zero only when the buffer is missing or too small:
// for a path of 5 characters, a size of 5 returns 6 and writes nothing, while a size of 6 returns
// 5.
DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char* folder = nullptr;
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    folder = std::getenv(name);
    if (folder && *folder) break;
    folder = nullptr;
  }
  std::string path = zrt::ToWindowsPath(folder ? folder : "/tmp");
  if (path.empty() || path.back() != '\\') path += '\\';
  if (!buffer || path.size() + 1 > size) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string posixPath = zrt::ToPosixPath(path);
  if (mkdir(posixPath.c_str(), 0777) != 0) {
    const int error = errno;
    SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : zrt::ErrorForPath(error, posixPath));
    // A missing folder on the way is the only "not found" a new name can meet.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string posixPath = zrt::ToPosixPath(path);
  struct stat info;
  // A link to a folder is refused here too, since lstat does not follow it. When lstat itself
  // fails, rmdir below meets the problem and supplies the error.
  if (lstat(posixPath.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(posixPath.c_str()) != 0) {
    const int error = errno;
    // POSIX lets rmdir report a folder that still has entries as EEXIST or ENOTEMPTY; the first is
    // mapped here because elsewhere it means that a name is taken.
    SetLastError(error == EEXIST ? ERROR_DIR_NOT_EMPTY : zrt::ErrorForPath(error, posixPath));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string posixPath = zrt::ToPosixPath(path);
  struct stat info;
  if (stat(posixPath.c_str(), &info) != 0) {
    SetLastError(zrt::ErrorForPath(errno, posixPath));
    return INVALID_FILE_ATTRIBUTES;
  }
  return zrt::AttributesOf(info);
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string posixPattern = zrt::ToPosixPath(pattern);
  const size_t slash = posixPattern.find_last_of('/');
  // Splits at the last slash: "/tmp/a*.log" lists "/tmp" for "a*.log", and "*.log" lists the
  // current folder. For "/x*" the part before the slash is empty, which stands for the root.
  // Wildcards count in the last part only; the folder is opened literally.
  std::string folder = slash == std::string::npos ? "." : posixPattern.substr(0, slash);
  if (folder.empty()) folder = "/";
  const std::string namePattern =
      slash == std::string::npos ? posixPattern : posixPattern.substr(slash + 1);
  if (namePattern.empty()) {  // "folder\" names no file
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* stream = opendir(folder.c_str());
  if (!stream) {
    const int error = errno;
    // A missing folder is reported differently from a folder without a matching name, which gives
    // ERROR_FILE_NOT_FOUND below.
    SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : zrt::ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  auto listing =
      std::make_shared<zrt::FolderListing>(stream, folder, zrt::AsFnmatchPattern(namePattern));
  // The first match is read before a handle is made, so a search that finds nothing leaves no
  // handle to close.
  if (!listing->Next(data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return zrt::OpenHandle(std::move(listing));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  auto listing = zrt::ObjectAs<zrt::FolderListing>(find);
  if (!listing || !data) {
    // The last error is set here only for missing data; a handle that is no listing returns
    // without touching it.
    if (listing) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!listing->Next(data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Checks the kind first, so that a handle to some other object is not closed through this call.
  if (!zrt::ObjectAs<zrt::FolderListing>(find)) return FALSE;
  return zrt::CloseHandleEntry(find) ? TRUE : FALSE;
}
