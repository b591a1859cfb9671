/*
 * Opens, writes and closes files with bare system calls, keeping each one in a static slot that is
 * claimed by an atomic exchange. A slot's descriptor moves from kFree to kOpening, then to the
 * open descriptor, and on closing back through kOpening to kFree. The handle encodes the slot
 * number, and it is recognised while the slot holds a real descriptor. For other handles the write
 * and close calls return false, and WriteFile then looks for an ordinary file.
 */
#include "filter_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "exceptions.h"
#include "paths.h"
#include "pool_handles.h"

namespace zrt {
namespace {

constexpr int kFilterFileSlots = 2;
constexpr uintptr_t kFilterFileHandleBase = 0x5A460000;
// The longest name a Windows path may have, and its terminating zero.
constexpr size_t kPathCapacity = 32768;

// Both states are negative, so a descriptor of zero or more means an open file.
enum : int { kFree = -1, kOpening = -2 };

// The path buffer belongs to whoever moved the slot from kFree to kOpening, so it needs no lock,
// and its 32768 bytes burden neither stack nor heap.
struct FilterFile {
  std::atomic<int> descriptor{kFree};
  char path[kPathCapacity];
};
FilterFile filterFiles[kFilterFileSlots];

FilterFile* FilterFileOf(HANDLE handle) {
  const int slot = PoolSlotOf(handle, kFilterFileHandleBase, kFilterFileSlots);
  if (slot < 0) return nullptr;
  FilterFile* file = &filterFiles[slot];
  return file->descriptor.load() >= 0 ? file : nullptr;
}

// The system's form of the name in the slot's buffer; false when it does not fit.
bool PosixPathInto(char* out, LPCSTR name) {
  size_t i = 0;
  for (; name[i]; ++i) {
    // Leaves room for the terminating zero: a name of 32767 characters fits, one of 32768 is
    // refused.
    if (i + 1 >= kPathCapacity) return false;
    out[i] = name[i] == '\\' ? '/' : name[i];
  }
  out[i] = 0;
  return true;
}

int OpenRetrying(const char* path, int flags) {
  const mode_t mode = 0666;  // narrowed by the umask, as for any new file
  int fd;
  do {
    fd = open(path, flags | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens as the disposition says; existed tells whether the file was there before.
int OpenWithDisposition(const char* path, DWORD disposition, bool& existed) {
  existed = disposition != CREATE_NEW;
  switch (disposition) {
    case CREATE_NEW: return OpenRetrying(path, O_CREAT | O_EXCL);
    case OPEN_EXISTING: return OpenRetrying(path, 0);
    case TRUNCATE_EXISTING: return OpenRetrying(path, O_TRUNC);
    default: {  // CREATE_ALWAYS, OPEN_ALWAYS
      // Creating exclusively first shows whether the file is new; only EEXIST leads on to opening
      // the one already there.
      const int fd = OpenRetrying(path, O_CREAT | O_EXCL);
      if (fd >= 0 || errno != EEXIST) {
        existed = false;
        return fd;
      }
      return OpenRetrying(path, disposition == CREATE_ALWAYS ? O_TRUNC : 0);
    }
  }
}

// Only regular files are files (files.cpp): a FIFO or a device is refused as access denied.
bool IsRegularFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool OpensFilterFile(DWORD desiredAccess) {
  return InUnhandledExceptionFilter() && (desiredAccess & GENERIC_WRITE) &&
         !(desiredAccess & GENERIC_READ);
}

HANDLE CreateFilterFile(LPCSTR fileName, DWORD creationDisposition) {
  for (int slot = 0; slot < kFilterFileSlots; ++slot) {
    FilterFile& file = filterFiles[slot];
    // Set anew for each slot, because a failed exchange overwrites it with the slot's current
    // value.
    int expected = kFree;
    if (!file.descriptor.compare_exchange_strong(expected, kOpening)) continue;
    if (!PosixPathInto(file.path, fileName)) {
      file.descriptor.store(kFree);
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    const int fd = OpenWithDisposition(file.path, creationDisposition, existed);
    // Saved at once, since the calls below may change errno.
    const int error = errno;
    // O_NONBLOCK was meant for the open alone; clearing the status flags makes later writes wait
    // as usual.
    if (fd < 0 || !IsRegularFile(fd) || fcntl(fd, F_SETFL, 0) != 0) {
      if (fd >= 0) close(fd);
      file.descriptor.store(kFree);
      SetLastError(fd < 0 ? ErrorFromErrno(error) : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    const bool reportsExisting =
        creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    // Stored last: from here on the handle is recognised and the slot can be written and closed.
    file.descriptor.store(fd);
    return PoolHandle(kFilterFileHandleBase, slot);
  }
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return INVALID_HANDLE_VALUE;
}

bool WriteFilterFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                     LPOVERLAPPED overlapped, BOOL* result) {
  FilterFile* file = FilterFileOf(handle);
  if (!file) return false;
  if (bytesWritten) *bytesWritten = 0;
  if (overlapped || (!buffer && bytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    *result = FALSE;
    return true;
  }
  const int fd = file->descriptor.load();
  DWORD total = 0;
  *result = TRUE;
  while (total < bytesToWrite) {
    const ssize_t n = write(fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ErrorFromErrno(errno));
      *result = FALSE;
      break;
    }
    total += static_cast<DWORD>(n);
  }
  // After a failure this still reports the bytes written before it.
  if (bytesWritten) *bytesWritten = total;
  return true;
}

bool CloseFilterFile(HANDLE handle) {
  FilterFile* file = FilterFileOf(handle);
  if (!file) return false;
  // The exchange comes before the close, so the slot is neither recognised nor free to claim until
  // the descriptor is gone.
  close(file->descriptor.exchange(kOpening));
  file->descriptor.store(kFree);
  return true;
}

}  // namespace zrt
