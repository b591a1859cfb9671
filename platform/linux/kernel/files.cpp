// Files with Windows open dispositions, access and sharing modes.
//
// Sharing is enforced between every open of the layer's processes with open-file-description
// locks (F_OFD_*) on bytes far beyond any real data: each open marks the access it holds and
// the access it refuses to share, and a new open that conflicts with a mark of another open
// fails with ERROR_SHARING_VIOLATION. The locks belong to the open file, so they go with its
// last descriptor, also when the process is killed. They are advisory: programs that are not
// built on the layer do not see them.
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "file_sharing.h"
#include "filter_files.h"
#include "handles.h"
#include "path_errors.h"
#include "paths.h"

namespace zrt {
namespace {

// The marks: one "holds" and one "refuses" byte per kind of access.
enum Access { kRead, kWrite, kDelete, kAccessKinds };
constexpr off_t kMarkBase = 0x7FFFFFFFFFFF0000LL;
off_t HoldsMark(int access) { return kMarkBase + access; }
off_t RefusesMark(int access) { return kMarkBase + kAccessKinds + access; }

bool Lock(int fd, short type, off_t offset, int command) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  return fcntl(fd, command, &lock) == 0;
}

// True when another open file holds a lock on the byte.
bool MarkedByOthers(int fd, off_t offset) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Holds the gate of one file for the duration of a check and its marking. It is a flock, which
// a descriptor open for reading only can take exclusively (an exclusive fcntl lock needs write
// access); flocks and fcntl locks do not interact.
class Gate {
 public:
  explicit Gate(int fd) : fd_(fd), held_(false) {
    if (fd < 0) return;
    int result;
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
  }
  ~Gate() {
    if (held_) flock(fd_, LOCK_UN);
  }
  // False on a file system without these locks: sharing is then not enforced.
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

struct SharingRequest {
  bool wants[kAccessKinds];
  bool shares[kAccessKinds];
};

// FILE_APPEND_DATA without GENERIC_WRITE: a write access whose every write goes to the end.
bool AppendsOnly(DWORD access) {
  return (access & FILE_APPEND_DATA) && !(access & GENERIC_WRITE);
}

// The access as the checks below see it: appending is writing.
DWORD EffectiveAccess(DWORD access) {
  return AppendsOnly(access) ? access | GENERIC_WRITE : access;
}

SharingRequest RequestOf(DWORD access, DWORD shareMode) {
  access = EffectiveAccess(access);
  return {{(access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0, false},
          {(shareMode & FILE_SHARE_READ) != 0, (shareMode & FILE_SHARE_WRITE) != 0,
           (shareMode & FILE_SHARE_DELETE) != 0}};
}

// Checks the request against the other opens and, when it is compatible, marks it; lockFd
// must be open for reading. False only on a conflict.
bool ClaimSharing(int lockFd, const SharingRequest& request) {
  // An open without data access (attributes only) takes no part in sharing, as on Windows.
  if (!request.wants[kRead] && !request.wants[kWrite] && !request.wants[kDelete]) return true;
  Gate gate(lockFd);
  if (!gate.Held()) return true;
  for (int a = 0; a < kAccessKinds; ++a) {
    if (request.wants[a] && MarkedByOthers(lockFd, RefusesMark(a))) return false;
    if (!request.shares[a] && MarkedByOthers(lockFd, HoldsMark(a))) return false;
  }
  for (int a = 0; a < kAccessKinds; ++a) {
    if (request.wants[a]) Lock(lockFd, F_RDLCK, HoldsMark(a), F_OFD_SETLK);
    if (!request.shares[a]) Lock(lockFd, F_RDLCK, RefusesMark(a), F_OFD_SETLK);
  }
  return true;
}

class FileObject final : public KernelObject {
 public:
  FileObject(int fd, int lockFd, DWORD access, bool stream = false)
      : fd_(fd), lockFd_(lockFd), access_(EffectiveAccess(access)), stream_(stream) {}
  ~FileObject() override {
    if (lockFd_ != fd_ && lockFd_ >= 0) close(lockFd_);
    close(fd_);
  }
  int Descriptor() const { return fd_; }
  bool May(DWORD access) const { return (access_ & access) != 0; }
  // A pipe or terminal (the standard handles): a read gives what has arrived, not all asked.
  bool Stream() const { return stream_; }

 private:
  int fd_;
  int lockFd_;
  DWORD access_;
  bool stream_;
};

int OpenFlags(DWORD access) {
  const bool read = access & GENERIC_READ;
  const bool write = EffectiveAccess(access) & GENERIC_WRITE;
  const int append = AppendsOnly(access) ? O_APPEND : 0;  // one write() each: atomic appends
  return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | append | O_CLOEXEC;
}

// Opens the file as the disposition says; existed tells whether it was there before.
int OpenWithDisposition(const std::string& path, int flags, DWORD disposition, bool& existed) {
  const mode_t mode = 0666;  // narrowed by the umask, as for any new file
  existed = true;
  switch (disposition) {
    case CREATE_NEW:
      existed = false;
      return open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      return open(path.c_str(), flags);
    default:  // CREATE_ALWAYS, OPEN_ALWAYS: open it, else create it, whoever comes first
      for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
          existed = false;
          return fd;
        }
      }
      return -1;
  }
}

// Only regular files are files here. A FIFO, a device or a socket would block an open or a
// read until some other program acts, or act on hardware; Windows has none of them in its file
// system. Such a name is refused as access denied: it exists (so "not found" would be wrong,
// and CREATE_NEW still reports it as existing), but it cannot be opened as a file, as a folder
// cannot.
bool IsOtherThanFile(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

// Refuses a name that is there and is no regular file or folder, before opening anything.
bool NamesSpecialFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && IsOtherThanFile(info.st_mode);
}

// The opened descriptor is no regular file: a folder, or a name replaced between the check
// and the open, whose open O_NONBLOCK kept from waiting.
bool OpenedOtherThanFile(int fd) {
  struct stat info;
  return fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
}

bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A descriptor open for reading on the same file, which the locks need. A file that its user
// may write but not read gets none, and its write-only opens are then not marked.
int LockDescriptor(int fd, DWORD access) {
  if (access & GENERIC_READ) return fd;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace
}  // namespace zrt

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD, HANDLE) {
  using namespace zrt;
  if (fileName && !*fileName) {  // as the system names an empty path
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
      (creationDisposition == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (OpensFilterFile(desiredAccess)) return CreateFilterFile(fileName, creationDisposition);
  const std::string path = ToPosixPath(fileName);
  if (creationDisposition != CREATE_NEW && NamesSpecialFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = false;
  // Non-blocking and without a controlling terminal, in case the name changed since the check.
  const int fd = OpenWithDisposition(path, OpenFlags(desiredAccess) | O_NONBLOCK | O_NOCTTY,
                                     creationDisposition, existed);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, opened for writing, or a socket.
    SetLastError(errno == ENXIO ? ERROR_ACCESS_DENIED : ErrorForPath(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  if (OpenedOtherThanFile(fd) || !ClearNonBlocking(fd)) {  // folders are not opened as files
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const int lockFd = LockDescriptor(fd, desiredAccess);
  auto file = std::make_shared<FileObject>(fd, lockFd, desiredAccess);
  if (lockFd >= 0 && !ClaimSharing(lockFd, RequestOf(desiredAccess, shareMode))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Truncation only after the sharing check, so that a refused open destroys nothing.
  const bool truncate = creationDisposition == CREATE_ALWAYS ||
                        creationDisposition == TRUNCATE_EXISTING;
  if (truncate && existed && ftruncate(fd, 0) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  const bool reportsExisting = creationDisposition == CREATE_ALWAYS ||
                               creationDisposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return OpenHandle(std::move(file));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  auto object = zrt::ObjectAs<zrt::FileObject>(file);
  if (!object) return FALSE;
  if (overlapped || (!buffer && bytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->May(GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToRead) {  // a file gives all that is asked for, up to its end
    const ssize_t n = read(object->Descriptor(), static_cast<char*>(buffer) + total,
                           bytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(zrt::ErrorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
    if (object->Stream()) break;
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
  BOOL written = FALSE;
  if (zrt::WriteFilterFile(file, buffer, bytesToWrite, bytesWritten, overlapped, &written))
    return written;
  if (bytesWritten) *bytesWritten = 0;
  auto object = zrt::ObjectAs<zrt::FileObject>(file);
  if (!object) return FALSE;
  if (overlapped || (!buffer && bytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->May(GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToWrite) {
    const ssize_t n = write(object->Descriptor(), static_cast<const char*>(buffer) + total,
                            bytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : zrt::ErrorFromErrno(errno));
      if (bytesWritten) *bytesWritten = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = zrt::ObjectAs<zrt::FileObject>(file);
  if (!object) return FALSE;
  if (fsync(object->Descriptor()) != 0) {
    SetLastError(zrt::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  auto object = zrt::ObjectAs<zrt::FileObject>(file);
  struct stat info;
  if (!object || fstat(object->Descriptor(), &info) != 0) {
    if (object) SetLastError(zrt::ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const unsigned long long size = static_cast<unsigned long long>(info.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  const DWORD low = static_cast<DWORD>(size & 0xFFFFFFFFull);
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);  // a size, not a failure
  return low;
}

namespace zrt {

NameChange::NameChange(const std::string& posixPath, const std::string& otherPosixPath)
    : fds_{-1, -1}, held_{false, false}, refused_(false) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  // A name without a file (or not ours to open) has nothing to share.
  fds_[0] = open(posixPath.c_str(), flags);
  if (!otherPosixPath.empty()) fds_[1] = open(otherPosixPath.c_str(), flags);
  struct stat first = {}, second = {};
  const bool both = fds_[0] >= 0 && fds_[1] >= 0 && fstat(fds_[0], &first) == 0 &&
                    fstat(fds_[1], &second) == 0;
  if (both && first.st_dev == second.st_dev && first.st_ino == second.st_ino) {
    close(fds_[1]);
    fds_[1] = -1;
  } else if (both && std::make_pair(second.st_dev, second.st_ino) <
                         std::make_pair(first.st_dev, first.st_ino)) {
    std::swap(fds_[0], fds_[1]);
  }
  for (int i = 0; i < 2; ++i) {
    if (fds_[i] < 0) continue;
    int result;
    while ((result = flock(fds_[i], LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_[i] = result == 0;
    refused_ = refused_ || (held_[i] && MarkedByOthers(fds_[i], RefusesMark(kDelete)));
  }
}

NameChange::~NameChange() {
  for (int i = 1; i >= 0; --i) {
    if (held_[i]) flock(fds_[i], LOCK_UN);
    if (fds_[i] >= 0) close(fds_[i]);
  }
}

}  // namespace zrt

// As on Windows, a file that some open does not share for deletion is not deleted.
BOOL DeleteFileA(LPCSTR fileName) {
  using namespace zrt;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = ToPosixPath(fileName);
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  int error = 0;
  bool refused = false;
  {
    const NameChange change(path);
    refused = change.Refused();
    if (!refused && unlink(path.c_str()) != 0) error = errno;
  }
  if (refused || error) {
    SetLastError(refused ? ERROR_SHARING_VIOLATION : ErrorForPath(error, path));
    return FALSE;
  }
  return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
  static std::mutex mutex;
  static HANDLE handles[3] = {nullptr, nullptr, nullptr};
  int fd = -1;
  switch (which) {
    case STD_INPUT_HANDLE: fd = 0; break;
    case STD_OUTPUT_HANDLE: fd = 1; break;
    case STD_ERROR_HANDLE: fd = 2; break;
    default: SetLastError(ERROR_INVALID_HANDLE); return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (handles[fd]) return handles[fd];  // the same handle every time, as on Windows
  // A duplicate, so that closing the handle leaves the process's descriptor alone.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return nullptr;  // no such descriptor: the process has no such handle
  struct stat info;
  const bool stream = fstat(copy, &info) != 0 || !S_ISREG(info.st_mode);
  const DWORD access = fd == 0 ? GENERIC_READ : GENERIC_WRITE;
  handles[fd] = zrt::OpenHandle(std::make_shared<zrt::FileObject>(copy, -1, access, stream));
  return handles[fd];
}
