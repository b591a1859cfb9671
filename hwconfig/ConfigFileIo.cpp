#include "hwconfig/ConfigFileIo.h"

#include <algorithm>

#include "win32.h"

namespace {

// Bytes per ReadFile and WriteFile call: far below what a DWORD counts.
const DWORD kChunkBytes = 1u << 20;

// An open file, closed when it goes; Close tells whether the system took the file whole.
class OpenedFile {
 public:
  OpenedFile(const char* path, DWORD access, DWORD creation)
      : handle_(CreateFileA(path, access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenedFile() { Close(); }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

  bool Close() {
    if (!IsOpen()) return false;
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// The file's size in bytes; false when the system cannot say.
bool SizeOf(const OpenedFile& file, unsigned long long& size) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);  // INVALID_FILE_SIZE is also the low half of some sizes
  const DWORD low = GetFileSize(file.Get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  size = (static_cast<unsigned long long>(high) << 32) | low;
  return true;
}

bool WriteAll(const OpenedFile& file, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, kChunkBytes));
    DWORD written = 0;
    if (!WriteFile(file.Get(), text.data() + done, chunk, &written, nullptr) || written != chunk)
      return false;
    done += chunk;
  }
  return true;
}

bool WriteChecked(const char* temporaryPath, const std::string& text) {
  OpenedFile file(temporaryPath, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file.IsOpen() || !WriteAll(file, text) || !FlushFileBuffers(file.Get())) return false;
  unsigned long long size = 0;
  return SizeOf(file, size) && size == text.size() && file.Close();
}

}  // namespace

bool ReadConfigFile(const char* path, size_t maxBytes, std::string& text) {
  text.clear();
  OpenedFile file(path, GENERIC_READ, OPEN_EXISTING);
  unsigned long long size = 0;
  if (!file.IsOpen() || !SizeOf(file, size) || size > maxBytes) return false;
  text.resize(static_cast<size_t>(size));
  for (size_t done = 0; done < text.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, kChunkBytes));
    DWORD got = 0;
    if (!ReadFile(file.Get(), &text[done], chunk, &got, nullptr) || got == 0) {
      text.clear();  // shrunk or unreadable while being read
      return false;
    }
    done += got;
  }
  return true;
}

bool ReplaceConfigFile(const char* path, const char* temporaryPath, const std::string& text) {
  if (WriteChecked(temporaryPath, text) &&
      MoveFileExA(temporaryPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileA(temporaryPath);
  return false;
}
