// GetPrivateProfileStringA, GetPrivateProfileIntA and WritePrivateProfileStringA.
//
// A write reads the whole file, edits it and replaces it: the new text goes to a temporary
// file in the same folder, which is then renamed over the old one, so a reader sees either the
// old file or the new one and never a part. Nothing is forced to disk (no fsync), as the
// Windows function does not flush either: each write would otherwise wait for the device.
// The rename over an existing file also makes the file system write the new data out first
// (ext4 does so for a file replaced by rename), so a power failure leaves the old or the new
// file rather than an empty one.
// Writers of the layer's processes take turns through a lock on the folder, so that no edit is
// lost between two of them. A writer that died between creating its temporary file and the
// rename leaves that file behind; the first write of the same file by a later process removes
// it.
//
// The file is read whole and kept as one text; lookups and edits are single passes over it
// (profile_document.h), so a call costs time and memory in proportion to the file. A file too
// large for memory fails the call with ERROR_NOT_ENOUGH_MEMORY rather than throwing.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>  // rename
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "paths.h"
#include "profile_document.h"
#include "win32.h"

namespace zrt {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Trim(const char* text) {
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A line break inside a written name or value would make lines of its own (another key, a
// section header) and could never be read back: each becomes a blank.
std::string OnOneLine(const char* text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// Closes a handle of CreateFileA at the end of the scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The whole file; false (with the error) when it cannot be read. The file is opened as
// CreateFileA opens it, so the other handles' sharing applies: a read shares everything with
// them, a write (forWriting) asks for write access too and fails with ERROR_SHARING_VIOLATION
// while a handle does not share writing, as on Windows.
bool ReadWholeFile(const std::string& path, std::string& text, DWORD& error,
                   bool forWriting = false) {
  text.clear();
  const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | (forWriting ? GENERIC_WRITE : 0),
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    error = GetLastError();
    return false;
  }
  // Read into a buffer of the file's size, so that a large file is not copied as it grows.
  DWORD high = 0;
  const DWORD low = GetFileSize(file.Get(), &high);
  if (high != 0 || (low != INVALID_FILE_SIZE && low >= text.max_size())) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  if (low != INVALID_FILE_SIZE) text.reserve(low);
  char chunk[65536];
  DWORD n = 0;
  do {
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &n, nullptr)) {
      error = GetLastError();
      return false;
    }
    text.append(chunk, n);
  } while (n != 0);
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The process id in a temporary file name ".BASE.<pid>.<n>.tmp" of this file, or 0 when the
// name is not one.
pid_t WriterOfTemporary(std::string_view name, std::string_view base) {
  const std::string_view suffix = ".tmp";
  if (name.size() < base.size() + 2 + suffix.size() || name[0] != '.' ||
      name.substr(1, base.size()) != base || name[base.size() + 1] != '.' ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  const std::string_view numbers =
      name.substr(base.size() + 2, name.size() - base.size() - 2 - suffix.size());
  const size_t dot = numbers.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == numbers.size() ||
      numbers.find_first_not_of("0123456789.") != std::string_view::npos ||
      numbers.find('.', dot + 1) != std::string_view::npos || dot > 9)
    return 0;
  pid_t pid = 0;
  for (size_t i = 0; i < dot; ++i) pid = pid * 10 + (numbers[i] - '0');
  return pid;
}

// Removes the temporary files of this file whose writer no longer runs, at the first write of
// the file in this process: a folder listing at every write would cost a rebuild of
// "Hardware.ini" a tenth of its time, and a writer dies only with its process. Called under
// the folder's writer lock, which the writer of a temporary file holds as long as that file
// lives, so the one of a living writer is never seen half made; the process check keeps the
// files of a writer that runs without the lock (a file system without flock).
void RemoveTemporariesOfDeadWriters(const std::string& folder, const std::string& base) {
  static std::mutex sweptLock;
  static std::set<std::string> swept;
  {
    const std::lock_guard<std::mutex> hold(sweptLock);
    if (!swept.insert(folder + "/" + base).second) return;
  }
  DIR* entries = opendir(folder.c_str());
  if (!entries) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(entries)) {
    const pid_t writer = WriterOfTemporary(entry->d_name, base);
    if (writer > 0 && kill(writer, 0) != 0 && errno == ESRCH) stale.push_back(entry->d_name);
  }
  closedir(entries);
  for (const std::string& name : stale) unlink((folder + "/" + name).c_str());
}

// Replaces the file's content at once through a temporary file beside it. A new file gets the
// permissions of any new file (the umask applies); an existing one keeps its own.
bool ReplaceFile(const std::string& path, const std::string& text, DWORD& error) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/." + base + "." + std::to_string(getpid()) + "." +
                std::to_string(counter++) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    return false;
  }
  struct stat old;
  if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  const bool written = WriteAll(fd, text);
  const int writeErrno = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    error = ErrorFromErrno(written ? errno : writeErrno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The folder's writer lock, held while the object lives (flock: released at close, also when
// the process dies).
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderWriteLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

 private:
  int fd_;
};

// The file a profile name stands for; a symbolic link is written through, not replaced.
std::string ProfilePath(LPCSTR fileName) {
  std::string path = ToPosixPath(fileName);
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) path = resolved;
  return path;
}

DWORD CopyValue(const std::string& value, LPSTR returned, DWORD size) {
  const size_t length = std::min<size_t>(value.size(), size - 1);
  std::memcpy(returned, value.data(), length);
  returned[length] = '\0';
  return static_cast<DWORD>(length);
}

// Names as a list of zero-terminated strings ended by one more zero. When the list does not
// fit, it is cut two bytes before the end of the buffer and two zeros follow (so the last name
// that fits in part is cut), and the result is size - 2. Nothing is written past size.
DWORD CopyNames(const std::vector<std::string_view>& names, LPSTR returned, DWORD size) {
  if (size < 2) {
    if (size == 1) returned[0] = '\0';
    return 0;
  }
  // The list's length with its closing zero, counted only as far as it matters.
  size_t needed = 1;
  for (const std::string_view name : names) {
    needed += name.size() + 1;
    if (needed > size) break;
  }
  const bool fits = needed <= size;
  const size_t room = fits ? size : size - 2;  // for the names and their zeros
  size_t at = 0;
  for (const std::string_view name : names) {
    if (at >= room) break;
    const size_t part = std::min(name.size(), room - at);
    std::memcpy(returned + at, name.data(), part);
    at += part;
    if (at < room) returned[at++] = '\0';
  }
  if (!fits) {
    returned[size - 2] = returned[size - 1] = '\0';
    return size - 2;
  }
  returned[at] = '\0';
  if (at == 0) returned[1] = '\0';  // an empty list is two zeros
  return static_cast<DWORD>(at);
}

// Matching single or double quotes around a value are not part of it.
std::string Unquoted(const std::string& value) {
  const size_t n = value.size();
  if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0])
    return value.substr(1, n - 2);
  return value;
}

// The value of the key as GetPrivateProfileStringA gives it; false when there is none.
bool ReadValue(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string& value) {
  std::string text;
  DWORD error = ERROR_SUCCESS;
  if (!fileName || !ReadWholeFile(ProfilePath(fileName), text, error)) {
    SetLastError(fileName ? error : ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!ProfileDocument(std::move(text)).Value(Trim(section), Trim(key), value)) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // what Windows reports for a missing key
    return false;
  }
  value = Unquoted(value);
  return true;
}

// Decimal, or hexadecimal after "0x", with an optional sign; parsing stops at the first
// character that is not a digit. The number is taken modulo 2^32 and a minus sign negates it
// in 32 bits, so "-1" gives 4294967295 and "4294967297" gives 1, as on Windows (its
// documentation's "zero below zero" is not what the function does).
UINT ParseProfileInt(const std::string& text) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  unsigned base = 10;
  if (text.compare(i, 2, "0x") == 0) {  // a lower-case x only, as the system's parser
    base = 16;
    i += 2;
  }
  UINT value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    value = value * base + digit;  // unsigned: wraps modulo 2^32
  }
  return negative ? 0u - value : value;
}

}  // namespace
}  // namespace zrt

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR returned, DWORD size, LPCSTR fileName) {
  using namespace zrt;
  if (!returned || size == 0) return 0;
  try {
    if (!section || !key) {
      std::string text;
      DWORD error = ERROR_SUCCESS;
      if (fileName && !ReadWholeFile(ProfilePath(fileName), text, error)) SetLastError(error);
      const ProfileDocument document(std::move(text));
      return CopyNames(section ? document.KeyNames(Trim(section)) : document.SectionNames(),
                       returned, size);
    }
    std::string value;
    if (!ReadValue(section, key, fileName, value)) {
      // The default without its trailing blanks.
      value = defaultValue ? defaultValue : "";
      value.erase(value.find_last_not_of(' ') + 1);
    }
    return CopyValue(value, returned, size);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    returned[0] = '\0';
    if (size > 1 && (!section || !key)) returned[1] = '\0';
    return 0;
  }
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  try {
    std::string value;
    if (!section || !key || !zrt::ReadValue(section, key, fileName, value) || value.empty())
      return static_cast<UINT>(defaultValue);
    return zrt::ParseProfileInt(value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<UINT>(defaultValue);
  }
}

namespace zrt {
namespace {

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  const std::string path = ProfilePath(fileName);
  FolderWriteLock lock(FolderOf(path));
  RemoveTemporariesOfDeadWriters(FolderOf(path), path.substr(path.rfind('/') + 1));
  std::string text;
  DWORD error = ERROR_SUCCESS;
  if (!ReadWholeFile(path, text, error, true) && error != ERROR_FILE_NOT_FOUND) {
    SetLastError(error);
    return FALSE;
  }
  ProfileDocument document(std::move(text));
  const std::string sectionName = Trim(OnOneLine(section).c_str());
  bool changed;
  if (!key)
    changed = document.DeleteSection(sectionName);
  else if (!value)
    changed = document.DeleteKey(sectionName, Trim(OnOneLine(key).c_str()));
  else
    changed = document.SetValue(sectionName, Trim(OnOneLine(key).c_str()), OnOneLine(value));
  if (!changed) return TRUE;
  if (!ReplaceFile(path, document.Text(), error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace zrt

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section && !key && !value) return TRUE;  // "flush the cache": writes are never cached
  if (!section) {  // what the system answers, whether the file is there or not
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    return zrt::WriteProfileString(section, key, value, fileName);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
