// CreateToolhelp32Snapshot / Module32First / Module32Next over the process's mappings.
#include "toolhelp.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

#include "modules.h"
#include "pool_handles.h"
#include "process_maps.h"

namespace zrt {
namespace {

constexpr int kSnapshotSlots = 4;
constexpr int kModulesPerSnapshot = 256;
constexpr uintptr_t kSnapshotHandleBase = 0x5A540000;

struct ModuleRecord {
  uint32_t base;
  uint32_t size;
  char path[MAX_PATH];  // Windows form, cut at MAX_PATH - 1
  HMODULE module;       // the layer's handle of it in the calling process, else null
  unsigned order;       // the place in load order of a module that has a handle
};

struct Snapshot {
  std::atomic<int> state{0};  // kFree, kBuilding, kOpen
  DWORD processId = 0;
  int count = 0;
  int cursor = 0;
  ModuleRecord modules[kModulesPerSnapshot];
};
enum { kFree = 0, kBuilding = 1, kOpen = 2 };

Snapshot snapshots[kSnapshotSlots];

Snapshot* SnapshotOf(HANDLE handle) {
  const int slot = PoolSlotOf(handle, kSnapshotHandleBase, kSnapshotSlots);
  if (slot < 0) return nullptr;
  Snapshot* snapshot = &snapshots[slot];
  return snapshot->state.load() == kOpen ? snapshot : nullptr;
}

// The kernel's virtual shared object, mapped into every process: its entry points make the
// system calls, so a thread waiting in one has its instruction pointer there.
const char kVdsoMapping[] = "[vdso]";
const char kVdsoName[] = "linux-gate.so.1";  // its DT_SONAME

void CopyCut(char* out, size_t capacity, const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i] == '/' ? '\\' : text[i];
  out[i] = 0;
}

// A path too long for the record keeps its start and its last component around "...": never a
// cut that reads as another, existing path.
void CopyPath(char* out, size_t capacity, const char* path) {
  const size_t length = strlen(path);
  if (length + 1 <= capacity) return CopyCut(out, capacity, path);
  static const char kEllipsis[] = "...";
  const size_t ellipsis = sizeof kEllipsis - 1;
  const char* slash = strrchr(path, '/');
  size_t tail = slash ? length - static_cast<size_t>(slash - path) : 0;
  if (tail + ellipsis + 2 > capacity) tail = capacity - ellipsis - 2;  // an overlong last part
  const size_t head = capacity - 1 - ellipsis - tail;
  CopyCut(out, head + 1, path);
  memcpy(out + head, kEllipsis, ellipsis);
  CopyCut(out + head + ellipsis, tail + 1, path + length - tail);
}

void StripDeletedSuffix(char* path) {
  static const char kSuffix[] = " (deleted)";
  const size_t length = strlen(path), suffix = sizeof kSuffix - 1;
  if (length > suffix && strcmp(path + length - suffix, kSuffix) == 0)
    path[length - suffix] = 0;
}

// Joins the contiguous mappings of one file into a module; keeps files with code.
struct ModuleCollector {
  Snapshot* snapshot;
  bool ownProcess;  // the modules get the layer's handles
  char runPath[4096 + 1];
  uint64_t runStart = 0, runEnd = 0;
  bool runExecutable = false;

  void FinishRun() {
    const bool vdso = strcmp(runPath, kVdsoMapping) == 0;
    if ((runPath[0] == '/' || vdso) && runExecutable && snapshot->count < kModulesPerSnapshot) {
      ModuleRecord& record = snapshot->modules[snapshot->count++];
      record.base = static_cast<uint32_t>(runStart);
      record.size = static_cast<uint32_t>(runEnd - runStart);
      StripDeletedSuffix(runPath);
      CopyPath(record.path, sizeof record.path, vdso ? kVdsoName : runPath);
      // Looked up by the whole path: the record's own may be cut.
      record.module = nullptr;
      record.order = 0;
      if (!ownProcess || vdso || !LoadedModuleOfPath(runPath, &record.module, &record.order))
        record.module = nullptr;
    }
    runPath[0] = 0;
  }

  static bool Visit(const Mapping& mapping, void* context) {
    auto& self = *static_cast<ModuleCollector*>(context);
    if (mapping.start == self.runEnd && strcmp(mapping.path, self.runPath) == 0 &&
        self.runPath[0] != 0) {
      self.runEnd = mapping.end;
      self.runExecutable |= mapping.executable;
      return true;
    }
    self.FinishRun();
    if (mapping.inode == 0 && strcmp(mapping.path, kVdsoMapping) != 0) return true;
    CopyRaw(self.runPath, sizeof self.runPath, mapping.path);
    self.runStart = mapping.start;
    self.runEnd = mapping.end;
    self.runExecutable = mapping.executable;
    return true;
  }

  static void CopyRaw(char* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i];
    out[i] = 0;
  }
};

// The executable comes first in a snapshot, as on Windows.
void MoveExecutableFirst(Snapshot& snapshot, unsigned long processId) {
  char link[48];
  ProcessFilePath(processId == static_cast<unsigned long>(getpid()) ? 0 : processId, "exe", link,
                  sizeof link);
  char target[4096 + 1];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return;
  target[length] = 0;
  StripDeletedSuffix(target);
  char windowsPath[MAX_PATH];
  CopyPath(windowsPath, sizeof windowsPath, target);
  for (int i = 1; i < snapshot.count; ++i) {
    if (strcmp(snapshot.modules[i].path, windowsPath) != 0) continue;
    const ModuleRecord executable = snapshot.modules[i];
    memmove(&snapshot.modules[1], &snapshot.modules[0], i * sizeof(ModuleRecord));
    snapshot.modules[0] = executable;
    return;
  }
}

// In the calling process's own snapshot (whose modules the collector gave their handles) the
// modules come in load order as on Windows: the executable, the libraries the system loaded at start (in
// address order), then those LoadLibraryA loaded, in the order it loaded them.
void OrderByLoading(Snapshot& snapshot) {
  auto rank = [](const ModuleRecord& record) -> unsigned long {
    if (!record.module) return 1;
    return record.order == 0 ? 0 : 1ul + record.order;
  };
  // A stable insertion sort in place: no allocation, safe in a signal handler.
  for (int i = 1; i < snapshot.count; ++i) {
    const ModuleRecord moving = snapshot.modules[i];
    int j = i;
    for (; j > 0 && rank(snapshot.modules[j - 1]) > rank(moving); --j) {
      snapshot.modules[j] = snapshot.modules[j - 1];
    }
    snapshot.modules[j] = moving;
  }
}

BOOL FillEntry(HANDLE handle, LPMODULEENTRY32 entry, bool first) {
  Snapshot* snapshot = SnapshotOf(handle);
  if (!snapshot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!entry || entry->dwSize < sizeof(MODULEENTRY32)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  snapshot->cursor = first ? 0 : snapshot->cursor + 1;
  if (snapshot->cursor >= snapshot->count) {
    snapshot->cursor = snapshot->count;
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const ModuleRecord& record = snapshot->modules[snapshot->cursor];
  entry->th32ModuleID = 1;
  entry->th32ProcessID = snapshot->processId;
  entry->GlblcntUsage = 0xFFFF;
  entry->ProccntUsage = 0xFFFF;
  entry->modBaseAddr = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(record.base));
  entry->modBaseSize = record.size;
  entry->hModule = record.module;
  memcpy(entry->szExePath, record.path, sizeof entry->szExePath);
  const char* name = strrchr(record.path, '\\');
  CopyCut(entry->szModule, sizeof entry->szModule, name ? name + 1 : record.path);
  return TRUE;
}

}  // namespace

bool CloseSnapshotHandle(HANDLE handle) {
  Snapshot* snapshot = SnapshotOf(handle);
  if (!snapshot) return false;
  snapshot->state.store(kFree);
  return true;
}

}  // namespace zrt

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  using namespace zrt;
  if ((flags & TH32CS_SNAPMODULE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const unsigned long pid = processId != 0 ? processId : static_cast<unsigned long>(getpid());
  for (int slot = 0; slot < kSnapshotSlots; ++slot) {
    int expected = kFree;
    if (!snapshots[slot].state.compare_exchange_strong(expected, kBuilding)) continue;
    Snapshot& snapshot = snapshots[slot];
    snapshot.processId = pid;
    snapshot.count = 0;
    snapshot.cursor = 0;
    ModuleCollector collector;
    collector.snapshot = &snapshot;
    collector.ownProcess = pid == static_cast<unsigned long>(getpid());
    collector.runPath[0] = 0;
    if (!ForEachMapping(pid, &ModuleCollector::Visit, &collector)) {
      snapshot.state.store(kFree);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    collector.FinishRun();
    MoveExecutableFirst(snapshot, pid);
    if (collector.ownProcess) OrderByLoading(snapshot);
    snapshot.state.store(kOpen);
    return PoolHandle(kSnapshotHandleBase, slot);
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return INVALID_HANDLE_VALUE;
}

BOOL Module32First(HANDLE snapshot, LPMODULEENTRY32 entry) {
  return zrt::FillEntry(snapshot, entry, true);
}

BOOL Module32Next(HANDLE snapshot, LPMODULEENTRY32 entry) {
  return zrt::FillEntry(snapshot, entry, false);
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed) {
  if (process != GetCurrentProcess()) {  // as the system answers a handle that names no process
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!needed || (bytes && !modules)) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The snapshot's records are read in place and its slot is given back on every path.
  struct OwnSnapshot {
    HANDLE handle = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ~OwnSnapshot() { zrt::CloseSnapshotHandle(handle); }
  } own;
  const zrt::Snapshot* snapshot = zrt::SnapshotOf(own.handle);
  if (!snapshot) return FALSE;  // the snapshot's error is set
  const DWORD room = bytes / sizeof(HMODULE);
  DWORD count = 0;
  for (int i = 0; i < snapshot->count; ++i) {
    const HMODULE module = snapshot->modules[i].module;
    if (!module) continue;
    if (count < room) modules[count] = module;
    ++count;
  }
  *needed = count * static_cast<DWORD>(sizeof(HMODULE));
  return TRUE;
}
