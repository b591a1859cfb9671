// Module resources over the directory that rcembed compiles into each module
// (resource_directory.h). An HRSRC is the address of the module's directory entry; the data
// is the module's own read-only bytes, so LoadResource and LockResource copy nothing.
#include <strings.h>

#include <cstdint>
#include <cstdlib>

#include "modules.h"

namespace {

// A resource name or type: an integer id (MAKEINTRESOURCE, or a string "#123" as on Windows)
// or a name, compared without regard to case.
struct ResourceKey {
  bool numbered = false;
  unsigned id = 0;
  const char* name = nullptr;
};

ResourceKey KeyOf(LPCSTR nameOrId) {
  ResourceKey key;
  if (IS_INTRESOURCE(nameOrId)) {
    key.numbered = true;
    key.id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(nameOrId));
  } else if (nameOrId[0] == '#') {
    char* end = nullptr;
    const unsigned long id = std::strtoul(nameOrId + 1, &end, 10);
    key.numbered = end != nameOrId + 1 && *end == '\0' && id <= 0xFFFF;
    key.id = static_cast<unsigned>(id);
    if (!key.numbered) key.name = nameOrId;
  } else {
    key.name = nameOrId;
  }
  return key;
}

bool TypeMatches(const ZrtResourceEntry& entry, const ResourceKey& type) {
  if (type.numbered) return !entry.typeName && entry.typeId == type.id;
  return entry.typeName && strcasecmp(entry.typeName, type.name) == 0;
}

// The directory entries carry integer ids only, so a named resource is never found.
bool NameMatches(const ZrtResourceEntry& entry, const ResourceKey& name) {
  return name.numbered && entry.id == name.id;
}

// The entry behind an HRSRC when it belongs to the module's directory, else null.
const ZrtResourceEntry* EntryOf(const ZrtModule& module, HRSRC resource) {
  const ZrtResourceDirectory* directory = module.resources;
  const auto* entry = reinterpret_cast<const ZrtResourceEntry*>(resource);
  if (!directory || !entry) return nullptr;
  for (unsigned i = 0; i < directory->count; ++i)
    if (&directory->entries[i] == entry) return entry;
  return nullptr;
}

const ZrtResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
  const ZrtModule* record = zrt::ModuleOf(module, true);
  if (!record) return nullptr;
  const ZrtResourceEntry* entry = EntryOf(*record, resource);
  if (!entry) SetLastError(ERROR_INVALID_HANDLE);
  return entry;
}

}  // namespace

namespace {

bool ModuleResourceBytesFrom(HMODULE module, uintptr_t address, size_t* size) {
  const ZrtModule* record = zrt::ModuleOf(module, true);
  if (!record || !record->resources) return false;
  const ZrtResourceDirectory& directory = *record->resources;
  for (unsigned i = 0; i < directory.count; ++i) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(directory.entries[i].data);
    if (address >= start && address - start < directory.entries[i].size) {
      *size = directory.entries[i].size - (address - start);
      return true;
    }
  }
  return false;
}

}  // namespace

bool zrt::ResourceBytesFrom(const void* data, size_t* size) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(data);
  if (ModuleResourceBytesFrom(ExecutableModule(), address, size)) return true;
  for (HMODULE module = NextResourceModule(nullptr); module; module = NextResourceModule(module)) {
    if (ModuleResourceBytesFrom(module, address, size)) return true;
  }
  return false;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  const ZrtModule* record = zrt::ModuleOf(module, true);
  if (!record) return nullptr;
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ZrtResourceDirectory* directory = record->resources;
  if (!directory) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const ResourceKey typeKey = KeyOf(type), nameKey = KeyOf(name);
  bool typeFound = false;
  for (unsigned i = 0; i < directory->count; ++i) {
    const ZrtResourceEntry& entry = directory->entries[i];
    if (!TypeMatches(entry, typeKey)) continue;
    typeFound = true;
    if (NameMatches(entry, nameKey))
      return reinterpret_cast<HRSRC>(const_cast<ZrtResourceEntry*>(&entry));
  }
  SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const ZrtResourceEntry* entry = EntryOf(module, resource);
  return entry ? entry->size : 0;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const ZrtResourceEntry* entry = EntryOf(module, resource);
  return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }
