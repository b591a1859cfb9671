// Libraries and modules on top of the dynamic loader. A library is an ELF shared object under
// its Windows file name; the layer keeps one record per loaded file, with a reference count of
// its own, so that loading a library twice gives the same handle.
#include "modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "paths.h"

namespace zrt {
namespace {

// The executable's path, read once into static storage and never changed: the exception filter
// asks for it in signal context, where it may neither allocate nor take a lock.
class ExecutablePath {
 public:
  const char* Get() {
    int expected = kEmpty;
    if (state_.compare_exchange_strong(expected, kFilling)) {
      // A path that fills the buffer may have been cut: no path is better than a wrong one.
      const ssize_t length = readlink("/proc/self/exe", path_, sizeof path_);
      path_[length > 0 && static_cast<size_t>(length) < sizeof path_ ? length : 0] = '\0';
      state_.store(kReady);
    }
    while (state_.load() != kReady) sched_yield();  // another thread is filling it: microseconds
    return path_;
  }

 private:
  enum { kEmpty, kFilling, kReady };
  std::atomic<int> state_{kEmpty};
  char path_[PATH_MAX] = {};
};

ExecutablePath executablePath;
// Filled during static initialisation, so that no filter ever meets it half-filled.
const char* const primeExecutablePath = executablePath.Get();

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The link map entry of the object that contains an address.
const link_map* ObjectContaining(const void* address) {
  Dl_info info;
  void* map = nullptr;
  if (!dladdr1(address, &info, &map, RTLD_DL_LINKMAP)) return nullptr;
  return static_cast<const link_map*>(map);
}

const link_map* LinkMapOf(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

// dlsym searches a library's dependencies too; only a symbol of the module itself counts.
void* OwnSymbol(const ZrtModule& module, const char* name) {
  void* symbol = dlsym(module.library, name);
  if (!symbol) return nullptr;
  const link_map* own = LinkMapOf(module.library);
  return own && ObjectContaining(symbol) == own ? symbol : nullptr;
}

// The same path, one in POSIX form and one in Windows form ('\\' for '/').
bool SamePath(const char* posix, const char* windows) {
  size_t i = 0;
  for (; posix[i] && windows[i]; ++i) {
    const char w = windows[i] == '\\' ? '/' : windows[i];
    if (posix[i] != w) return false;
  }
  return !posix[i] && !windows[i];
}

// The modules' paths as a module snapshot in an exception filter needs them: copied into
// static storage whenever a module is loaded or freed (under the registry's lock) and read
// with neither a lock nor the heap; the filter may have interrupted its thread inside the
// registry. The generation is odd while the copy changes: a reader that meets a change
// (another thread loading a library, or the very thread it interrupted) gives up, and its
// snapshot lists that module without a handle.
class PublishedModules {
 public:
  static constexpr size_t kCapacity = 64;  // the executable and the first 63 libraries

  void Publish(const ZrtModule& executable, const std::vector<ZrtModule*>& loaded) {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    Copy(entries_[0], executable);
    count_ = 1;
    for (size_t i = 0; i < loaded.size() && count_ < kCapacity; ++i)
      Copy(entries_[count_++], *loaded[i]);
    generation_.fetch_add(1, std::memory_order_release);
  }

  // The module of that path and its place in load order (0 the executable); false when none
  // has it or the modules are changing.
  bool Find(const char* windowsPath, HMODULE* module, unsigned* order) const {
    const unsigned before = generation_.load(std::memory_order_acquire);
    if (before == 0 || before % 2 != 0) return false;
    size_t found = count_;
    for (size_t i = 0; i < count_ && found == count_; ++i)
      if (SamePath(entries_[i].path, windowsPath)) found = i;
    HMODULE foundModule = found < count_ ? entries_[found].module : nullptr;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!foundModule || generation_.load(std::memory_order_relaxed) != before) return false;
    *module = foundModule;
    *order = static_cast<unsigned>(found);
    return true;
  }

 private:
  struct Entry {
    HMODULE module = nullptr;
    char path[PATH_MAX] = {};  // empty for a path that does not fit: it matches no mapping
  };
  static void Copy(Entry& entry, const ZrtModule& module) {
    entry.module = const_cast<ZrtModule*>(&module);
    const bool fits = module.path.size() < sizeof entry.path;
    const size_t length = fits ? module.path.size() : 0;
    std::memcpy(entry.path, module.path.data(), length);
    entry.path[length] = '\0';
  }

  std::atomic<unsigned> generation_{0};
  size_t count_ = 0;
  Entry entries_[kCapacity];
};

// Constant-initialised: the registry may publish during another file's static initialisation.
PublishedModules publishedModules;

class ModuleRegistry {
 public:
  ModuleRegistry() {
    executable_.executable = true;
    executable_.library = dlopen(nullptr, RTLD_NOW);
    executable_.path = executablePath.Get();
    struct stat info;
    if (stat(executable_.path.c_str(), &info) == 0) {
      executable_.device = info.st_dev;
      executable_.inode = info.st_ino;
    }
    executable_.resources = static_cast<const ZrtResourceDirectory*>(
        OwnSymbol(executable_, ZRT_RESOURCE_DIRECTORY_SYMBOL));
    publishedModules.Publish(executable_, loaded_);
  }

  ZrtModule* Executable() { return &executable_; }

  HMODULE Load(const std::vector<std::string>& candidates);
  bool Free(HMODULE module);
  ZrtModule* Find(HMODULE module);
  HMODULE FindByName(const char* name);
  HMODULE NextResourceModule(HMODULE previous);

 private:
  ZrtModule* Loaded(unsigned long long device, unsigned long long inode);
  HMODULE Open(const std::string& path, const struct stat& info);

  std::recursive_mutex lock_;  // a library's constructor may load another
  ZrtModule executable_;
  std::vector<ZrtModule*> loaded_;  // load order: the order of the resource search
};

ModuleRegistry& Registry() {
  static ModuleRegistry* registry = new ModuleRegistry;  // modules stay valid through exit
  return *registry;
}

ZrtModule* ModuleRegistry::Loaded(unsigned long long device, unsigned long long inode) {
  if (executable_.device == device && executable_.inode == inode) return &executable_;
  for (ZrtModule* module : loaded_)
    if (module->device == device && module->inode == inode) return module;
  return nullptr;
}

HMODULE ModuleRegistry::Load(const std::vector<std::string>& candidates) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const std::string& candidate : candidates) {
    struct stat info;
    if (stat(candidate.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    // The first file found is the one: a later folder is never tried instead of a bad file.
    if (ZrtModule* module = Loaded(info.st_dev, info.st_ino)) {
      if (!module->executable) ++module->references;
      return module;
    }
    return Open(candidate, info);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE ModuleRegistry::Open(const std::string& path, const struct stat& info) {
  if (access(path.c_str(), R_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // The file is there but the loader refused it: not a library of this machine, or one of
    // its own dependencies is missing, which Windows reports as a missing module too.
    const char* reason = dlerror();
    const bool missingDependency = reason && std::strstr(reason, "cannot open shared object");
    SetLastError(missingDependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto* module = new ZrtModule;
  module->library = library;
  char folder[PATH_MAX];
  module->path = realpath(DirectoryOf(path).c_str(), folder)
                     ? Join(folder, path.substr(path.rfind('/') + 1))
                     : path;
  module->device = info.st_dev;
  module->inode = info.st_ino;
  module->references = 1;
  module->resources = static_cast<const ZrtResourceDirectory*>(
      OwnSymbol(*module, ZRT_RESOURCE_DIRECTORY_SYMBOL));
  loaded_.push_back(module);
  publishedModules.Publish(executable_, loaded_);
  return module;
}

bool ModuleRegistry::Free(HMODULE handle) {
  ZrtModule* unloaded = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (handle == &executable_) return true;
    auto it = std::find(loaded_.begin(), loaded_.end(), handle);
    if (it == loaded_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (--(*it)->references > 0) return true;
    unloaded = *it;
    loaded_.erase(it);
    publishedModules.Publish(executable_, loaded_);
  }
  dlclose(unloaded->library);  // outside the lock: the library's destructors may load others
  delete unloaded;
  return true;
}

ZrtModule* ModuleRegistry::Find(HMODULE handle) {
  if (handle == &executable_) return &executable_;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return std::find(loaded_.begin(), loaded_.end(), handle) != loaded_.end() ? handle : nullptr;
}

// Windows matches a module name without a path against the loaded modules' file names, case
// aside, and adds ".dll" to a name without an extension.
HMODULE ModuleRegistry::FindByName(const char* name) {
  std::string wanted = ToPosixPath(name);
  const bool withPath = wanted.find('/') != std::string::npos;
  if (!withPath && wanted.find('.') == std::string::npos) wanted += ".dll";
  auto matches = [&](const ZrtModule& module) {
    const std::string& path = module.path;
    const std::string compared = withPath ? path : path.substr(path.rfind('/') + 1);
    return strcasecmp(compared.c_str(), wanted.c_str()) == 0;
  };
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (matches(executable_)) return &executable_;
  for (ZrtModule* module : loaded_)
    if (matches(*module)) return module;
  return nullptr;
}

HMODULE ModuleRegistry::NextResourceModule(HMODULE previous) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = loaded_.begin();
  if (previous) {
    it = std::find(loaded_.begin(), loaded_.end(), previous);
    if (it == loaded_.end()) return nullptr;
    ++it;
  }
  it = std::find_if(it, loaded_.end(), [](const ZrtModule* m) { return m->resources; });
  return it == loaded_.end() ? nullptr : *it;
}

// The system's own library folders, as the dynamic loader knows them. Relative entries of
// LD_LIBRARY_PATH are left out: they would name folders below the current directory.
std::vector<std::string> SystemLibraryFolders() {
  std::vector<std::string> folders;
  if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
    std::string entries = list;
    size_t start = 0;
    while (start <= entries.size()) {
      const size_t end = std::min(entries.find(':', start), entries.size());
      const std::string entry = entries.substr(start, end - start);
      if (!entry.empty() && entry[0] == '/') folders.push_back(entry);
      start = end + 1;
    }
  }
  for (const char* folder : {"/lib/i386-linux-gnu", "/usr/lib/i386-linux-gnu", "/lib32",
                             "/usr/lib32", "/lib", "/usr/lib", "/usr/local/lib"})
    folders.push_back(folder);
  return folders;
}

std::string CurrentDirectory() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) ? folder : ".";
}

// Where LoadLibraryA looks for a file name, in order: the executable's folder and the
// system's folders, never the current directory, where anyone who can leave a file in the
// folder the program was started from could plant a library. A name with a folder in it is
// taken as it is.
std::vector<std::string> SearchCandidates(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return {name[0] == '/' ? name : Join(CurrentDirectory(), name)};
  std::vector<std::string> candidates;
  const std::string executable = executablePath.Get();
  if (executable.find('/') != std::string::npos)  // unknown (too long): no folder to search
    candidates.push_back(Join(DirectoryOf(executable), name));
  for (const std::string& folder : SystemLibraryFolders())
    candidates.push_back(Join(folder, name));
  return candidates;
}

}  // namespace

HMODULE ExecutableModule() { return Registry().Executable(); }

bool LoadedModuleOfPath(const char* windowsPath, HMODULE* module, unsigned* order) {
  return publishedModules.Find(windowsPath, module, order);
}

ZrtModule* ModuleOf(HMODULE module, bool nullMeansExecutable) {
  if (!module && nullMeansExecutable) return Registry().Executable();
  ZrtModule* found = module ? Registry().Find(module) : nullptr;
  if (!found) SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

}  // namespace zrt

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return zrt::Registry().Load(zrt::SearchCandidates(zrt::ToPosixPath(fileName)));
}

BOOL FreeLibrary(HMODULE module) { return zrt::Registry().Free(module) ? TRUE : FALSE; }

BOOL SetDllDirectoryA(LPCSTR path) {
  if (path && *path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
  const DWORD offered = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                        LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (!directoryFlags || (directoryFlags & ~offered)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  ZrtModule* record = zrt::ModuleOf(module, true);
  if (!record) return nullptr;
  // Exports by ordinal do not exist for ELF objects.
  void* symbol = procName && !IS_INTRESOURCE(procName) ? zrt::OwnSymbol(*record, procName)
                                                         : nullptr;
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return zrt::ExecutableModule();
  HMODULE module = zrt::Registry().FindByName(moduleName);
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

// Heap-free and lock-free for the executable (the exception filter's case). A path that does
// not fit is cut to size - 1 characters and zero-terminated; the result is then size, with
// ERROR_INSUFFICIENT_BUFFER, as on Windows since Vista.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  const ZrtModule* record = module ? zrt::ModuleOf(module, false) : nullptr;
  if (module && !record) return 0;
  const char* path = record ? record->path.c_str() : zrt::executablePath.Get();
  const size_t length = std::strlen(path);
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (length == 0) {  // the executable's path was longer than the system hands out
    fileName[0] = '\0';
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  const size_t copied = std::min<size_t>(length, size - 1);
  for (size_t i = 0; i < copied; ++i) fileName[i] = path[i] == '/' ? '\\' : path[i];
  fileName[copied] = '\0';
  if (copied < length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(length);
}

HMODULE zrt::NextResourceModule(HMODULE previous) {
  return Registry().NextResourceModule(previous);
}
