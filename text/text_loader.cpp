#include "text/text_loader.h"

#include <cstring>
#include <memory>

#include "framework.h"
#include "text/text_lines.h"
#include "text/text_table.h"
#include "win32.h"

namespace {

const char kResourceLibraryName[] = "ZRTLauncherRes.dll";
const char kTextResourceType[] = "TEXT";
const int kTextResourceId = 5002;

HMODULE resourceLibrary = nullptr;

// The table refers to the resource's bytes where they stand: a reference of its own to the
// module that holds them keeps them there for as long as the table is read, also after
// UnloadResourceLibrary (a launch thread may still be looking up its message). When no such
// reference can be had, the table gets a copy of the bytes instead.
std::shared_ptr<const void> KeepResourceBytes(HMODULE module, const char*& data, DWORD size) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  HMODULE again = (length > 0 && length < MAX_PATH) ? LoadLibraryA(path) : nullptr;
  if (again == module && module == resourceLibrary)
    return std::shared_ptr<const void>(again, [](HMODULE held) { FreeLibrary(held); });
  if (again) FreeLibrary(again);
  std::shared_ptr<char[]> copy(new char[size]);
  std::memcpy(copy.get(), data, size);
  data = copy.get();
  return copy;
}

}  // namespace

bool LoadTextTable() {
  resourceLibrary = LoadLibraryA(kResourceLibraryName);
  if (!resourceLibrary) return false;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(kTextResourceId), kTextResourceType);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(kTextResourceId), kTextResourceType);
  if (!resource) return false;
  const DWORD size = SizeofResource(module, resource);
  if (size == 0) return false;
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded) return false;
  const char* data = static_cast<const char*>(LockResource(loaded));
  if (!data) return false;
  g_textTable.KeepSource(KeepResourceBytes(module, data, size));
  ParseTextData(g_textTable, data, size);
  return true;
}

void UnloadResourceLibrary() {
  FreeLibrary(resourceLibrary);
  resourceLibrary = nullptr;
}
