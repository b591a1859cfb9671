// The layer's module records (HMODULE): the executable and the libraries that LoadLibraryA
// loaded, with their reference counts and resource directories.
#pragma once

#include <string>

#include "resource_directory.h"
#include "win32.h"

struct ZrtModule {
  void* library = nullptr;                          // the dlopen handle
  std::string path;                                 // absolute system path of the file
  unsigned long long device = 0, inode = 0;         // the file's identity
  unsigned references = 0;                          // LoadLibraryA calls not yet freed
  const ZrtResourceDirectory* resources = nullptr;  // this very module's directory, or null
  bool executable = false;
};

namespace zrt {

// The executable's record; always valid.
HMODULE ExecutableModule();

// The libraries with resources of their own (the resource modules) in load order: the first
// when previous is null, then the one after previous; null at the end.
HMODULE NextResourceModule(HMODULE previous);

// The record behind a handle: null for NULL, the executable for the executable's handle,
// otherwise the handle when it names a loaded module; null (ERROR_INVALID_HANDLE) for anything
// else. NULL is taken as the executable when nullMeansExecutable is set.
ZrtModule* ModuleOf(HMODULE module, bool nullMeansExecutable);

// The module record of a file given by its Windows path (as a module snapshot holds it), and
// its place in load order: 0 the executable, i the i-th library LoadLibraryA loaded that is
// still loaded. Takes neither a lock nor the heap, for snapshots taken in a signal handler:
// false while a library is being loaded or freed, or when no module has that path.
bool LoadedModuleOfPath(const char* windowsPath, HMODULE* module, unsigned* order);

// When data points into the bytes of a resource of the executable or of a loaded resource
// module: true, with *size the bytes from data to the resource's end.
bool ResourceBytesFrom(const void* data, size_t* size);

}  // namespace zrt
