// ReadProcessMemory on the current process: the kernel copies the bytes and stops at the first
// page that cannot be read, so a probe of unknown memory never raises a fault. Only system
// calls, no heap and no lock: a crash filter may call it.
#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "win32.h"

namespace {

// process_vm_readv, refused in some sandboxes (seccomp: EPERM or ENOSYS); -1 then with errno.
ssize_t CopyThroughKernel(const void* address, void* buffer, size_t size) {
  iovec local = {buffer, size};
  iovec remote = {const_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
}

// The same copy through the process's memory file, which such sandboxes leave readable.
ssize_t CopyThroughMemoryFile(const void* address, void* buffer, size_t size) {
  const int file = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  size_t copied = 0;
  while (copied < size) {
    const ssize_t n = pread(file, static_cast<char*>(buffer) + copied, size - copied,
                            static_cast<off_t>(reinterpret_cast<uintptr_t>(address) + copied));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    copied += static_cast<size_t>(n);
  }
  close(file);
  return static_cast<ssize_t>(copied);
}

}  // namespace

BOOL ReadProcessMemory(HANDLE process, LPCVOID baseAddress, LPVOID buffer, SIZE_T size,
                       SIZE_T* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (process != GetCurrentProcess()) {  // as the system answers a handle that names no process
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (size == 0) return TRUE;
  ssize_t copied = CopyThroughKernel(baseAddress, buffer, size);
  if (copied < 0 && (errno == EPERM || errno == ENOSYS))
    copied = CopyThroughMemoryFile(baseAddress, buffer, size);
  if (copied > 0 && bytesRead) *bytesRead = static_cast<SIZE_T>(copied);
  if (copied != static_cast<ssize_t>(size)) {
    SetLastError(copied > 0 ? ERROR_PARTIAL_COPY : ERROR_NOACCESS);
    return FALSE;
  }
  return TRUE;
}
