#include "named_objects.h"

// win32.h first: its _stat64 fields share names with the system's st_atime macros.
#include "paths.h"
#include "sync_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zrt {
namespace {

constexpr size_t kMaxEncodedName = 255;  // the system's file-name limit

// The text of the last refusal, under its lock. Made on first use: objects are created during
// static construction (the launcher's single-instance mutex), before this file's own statics.
struct Refusal {
  std::mutex lock;
  std::string text;
};

Refusal& LastRefusal() {
  static Refusal* refusal = new Refusal;  // never destroyed: static destructors may still ask
  return *refusal;
}

// The longest refusal text: callers read system texts into buffers of 512 bytes (the launcher's
// SystemErrorText among them), so a longer one would reach the player as "Unknown Error".
constexpr size_t kLongestRefusal = 500;

// The folder as the text names it: a path too long for the text keeps its start and its end,
// which tell where it is and which folder it is.
std::string ShownFolder(const std::string& folder, size_t room) {
  if (folder.size() <= room) return folder;
  const std::string gap = "...";
  const size_t kept = room > gap.size() ? room - gap.size() : 0;
  return folder.substr(0, kept / 2) + gap + folder.substr(folder.size() - (kept - kept / 2));
}

// Notes why the folder cannot be used, for FormatMessageA, and fails with the layer's error.
bool Refuse(const std::string& folder, const std::string& reason) {
  {
    const std::string before = "The folder for named objects \"";
    const std::string after = "\" cannot be used: " + reason + ".";
    const size_t frame = before.size() + after.size();
    const std::string shown =
        ShownFolder(folder, frame < kLongestRefusal ? kLongestRefusal - frame : 0);
    Refusal& refusal = LastRefusal();
    std::lock_guard<std::mutex> guard(refusal.lock);
    refusal.text = before + shown + after;
  }
  SetLastError(kErrorObjectFolderRefused);
  return false;
}

std::string SystemReason(int error) { return std::strerror(error); }

class FolderDescriptor {
 public:
  explicit FolderDescriptor(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~FolderDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FolderDescriptor(const FolderDescriptor&) = delete;
  FolderDescriptor& operator=(const FolderDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The folder must be a real folder of ours that nobody else can enter, else another user
// could read, hold or plant objects. One of ours that others may enter (left so by a umask
// or by hand) is made private again; the checks go through one descriptor, so the folder
// cannot be swapped between them.
bool IsUsableFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Refuse(folder, "it cannot be created (" + SystemReason(errno) + ")");
  FolderDescriptor descriptor(folder);
  if (descriptor.Get() < 0) {
    const int error = errno;
    struct stat link;
    if (lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return Refuse(folder, "it is a symbolic link");
    if (error == ENOTDIR) return Refuse(folder, "it is not a folder");
    return Refuse(folder, "it cannot be opened (" + SystemReason(error) + ")");
  }
  struct stat info;
  if (fstat(descriptor.Get(), &info) != 0)
    return Refuse(folder, "it cannot be examined (" + SystemReason(errno) + ")");
  if (info.st_uid != geteuid()) return Refuse(folder, "it belongs to another user");
  if ((info.st_mode & 077) != 0 && fchmod(descriptor.Get(), 0700) != 0)
    return Refuse(folder, "others may enter it, and it cannot be made private (" +
                              SystemReason(errno) + ")");
  return true;
}

// One lock kind on the first byte of a file, by open file description.
bool LockFirstByte(int fd, short type, bool block) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  int result;
  do {
    result = fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Exclusive lock on the namespace folder for the duration of a create, open or removal.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0 || !LockFirstByte(fd_, F_WRLCK, true)) {
      SetLastError(ErrorFromErrno(errno));
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

class LocalSyncState : public SyncStateHolder {
 public:
  SyncState& State() override { return state_; }

 private:
  SyncState state_{};
};

// A named object's file, mapped, with this holder's shared lock on it.
class NamedObjectFile : public SyncStateHolder {
 public:
  NamedObjectFile(std::string folder, std::string path, int fd, SyncState* state)
      : folder_(std::move(folder)), path_(std::move(path)), fd_(fd), state_(state) {}

  // The last holder removes the file, so names do not pile up in the folder.
  ~NamedObjectFile() override {
    FolderLock lock(folder_);
    munmap(state_, sizeof(SyncState));
    if (lock.Held() && LockFirstByte(fd_, F_WRLCK, false)) unlink(path_.c_str());
    close(fd_);
  }
  NamedObjectFile(const NamedObjectFile&) = delete;
  NamedObjectFile& operator=(const NamedObjectFile&) = delete;

  SyncState& State() override { return *state_; }

 private:
  std::string folder_;
  std::string path_;
  int fd_;
  SyncState* state_;
};

SyncState* MapState(int fd) {
  void* memory = mmap(nullptr, sizeof(SyncState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<SyncState*>(memory);
}

bool ValidName(LPCSTR name, std::string* folder, std::string* path) {
  if (strlen(name) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const std::string encoded = EncodeObjectName(name);
  if (encoded.empty()) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  *folder = NamespaceFolder();
  if (folder->empty()) return false;
  *path = *folder + "/" + encoded;
  return true;
}

// Fails on anything but a regular file of at least the state's size, then maps it.
SyncState* MapExisting(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < static_cast<off_t>(sizeof(SyncState)))
    return nullptr;
  return MapState(fd);
}

// Opens or creates the named file under the folder lock; the caller holds the lock.
std::unique_ptr<SyncStateHolder> OpenNamed(const std::string& folder, const std::string& path,
                                           ObjectKind kind, bool mayCreate,
                                           void (*initialise)(SyncState&, const void*),
                                           const void* context, bool* existed) {
  const int fd =
      open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mayCreate ? O_CREAT : 0), 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  // A file planted by another user while the folder was open to others is never used.
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  SyncState* state = nullptr;
  const bool unheld = LockFirstByte(fd, F_WRLCK, false);
  if (unheld && !mayCreate) {  // a leftover of holders that are gone
    unlink(path.c_str());
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (unheld) {
    // Sized, never cut to nothing first: ext4 flushes a file cut to size 0 when it is closed
    // (its guard for files rewritten in place), a disk write on every close of a name. A
    // leftover's old state is cleared through the mapping instead.
    if (ftruncate(fd, sizeof(SyncState)) == 0) state = MapState(fd);
    if (state) {
      std::memset(static_cast<void*>(state), 0, sizeof(SyncState));
      initialise(*state, context);
      state->kind = static_cast<uint32_t>(kind);
      state->magic = kSyncStateMagic;
    }
  } else {
    state = MapExisting(fd);
  }
  if (!state) {
    SetLastError(ERROR_ACCESS_DENIED);
    close(fd);
    return nullptr;
  }
  if (state->magic != kSyncStateMagic || state->kind != static_cast<uint32_t>(kind)) {
    // Mutexes and events share the namespace: the name belongs to the other kind.
    munmap(state, sizeof(SyncState));
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  LockFirstByte(fd, F_RDLCK, false);  // the holder's lock (from the exclusive one, atomically)
  *existed = !unheld;
  return std::make_unique<NamedObjectFile>(folder, path, fd, state);
}

// A relative ZRT_OBJECTS_DIR is made absolute once, at start-up: the launcher changes its
// current directory, and its children start elsewhere, yet all must meet in one folder.
__attribute__((constructor(101))) void MakeChosenFolderAbsolute() {
  const char* chosen = getenv("ZRT_OBJECTS_DIR");
  if (!chosen || !*chosen || *chosen == '/' || *chosen == '\\') return;
  char here[4096];
  if (!getcwd(here, sizeof here)) return;
  setenv("ZRT_OBJECTS_DIR", (std::string(here) + "/" + ToPosixPath(chosen)).c_str(), 1);
}

}  // namespace

std::string NamespaceFolder() {
  std::string folder;
  if (const char* chosen = getenv("ZRT_OBJECTS_DIR"); chosen && *chosen)
    folder = ToPosixPath(chosen);
  else if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    folder = std::string(runtime) + "/zerith-objects";
  else
    folder = "/tmp/zerith-objects-" + std::to_string(geteuid());
  return IsUsableFolder(folder) ? folder : std::string();
}

std::string ObjectFolderRefusal() {
  Refusal& refusal = LastRefusal();
  std::lock_guard<std::mutex> guard(refusal.lock);
  return refusal.text;
}

std::string EncodeObjectName(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    if ((c < 0x80 && isalnum(c)) || c == '_' || c == '-') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return encoded.size() <= kMaxEncodedName ? encoded : std::string();
}

std::unique_ptr<SyncStateHolder> CreateSyncState(LPCSTR name, ObjectKind kind,
                                                 void (*initialise)(SyncState&, const void*),
                                                 const void* context, bool* existed) {
  *existed = false;
  if (!name || !*name) {
    auto local = std::make_unique<LocalSyncState>();
    initialise(local->State(), context);
    local->State().kind = static_cast<uint32_t>(kind);
    local->State().magic = kSyncStateMagic;
    return local;
  }
  std::string folder, path;
  if (!ValidName(name, &folder, &path)) return nullptr;
  FolderLock lock(folder);
  if (!lock.Held()) return nullptr;
  return OpenNamed(folder, path, kind, true, initialise, context, existed);
}

std::unique_ptr<SyncStateHolder> OpenSyncState(LPCSTR name, ObjectKind kind) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string folder, path;
  if (!ValidName(name, &folder, &path)) return nullptr;
  FolderLock lock(folder);
  if (!lock.Held()) return nullptr;
  bool existed = false;
  return OpenNamed(folder, path, kind, false, nullptr, nullptr, &existed);
}

}  // namespace zrt
