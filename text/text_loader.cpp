#include "text/text_loader.h"

#include "framework.h"
#include "text/text_lines.h"
#include "text/text_table.h"
#include "win32.h"

namespace {

const char kResourceLibraryName[] = "ZRTLauncherRes.dll";
const char kTextResourceType[] = "TEXT";
const int kTextResourceId = 5002;

HMODULE resourceLibrary = nullptr;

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
  ParseTextData(g_textTable, data, size);
  return true;
}

void UnloadResourceLibrary() {
  FreeLibrary(resourceLibrary);
  resourceLibrary = nullptr;
}
