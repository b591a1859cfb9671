// Libraries, module names and resources: LoadLibraryA's search order and reference counts,
// GetModuleFileNameA's truncation, and the resource search of FindResourceA and
// AfxFindResourceHandle over the executable and the loaded resource modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "framework.h"
#include "modules.h"  // the layer's list of resource modules, which Windows does not show
#include "win32.h"

namespace {

// Loads small fixture libraries and finds out which copy was loaded from the text that an exported
// function or a resource returns. Handles from LoadLibraryA go through the helpers CopyOf,
// ResourceText and IsRegisteredResourceModule, and the results are compared with tables of
// expected text and last error. Loaded modules, their reference counts and the current directory
// belong to the whole process. Tests therefore free what they load, and some expect the list of
// resource modules to be empty once they have done so.
typedef const char* (*CopyProc)();

// Libraries with the same file name return different texts, such as "executable folder" and
// "current directory", so the text tells which file was loaded. A missing export becomes "<no
// export>" instead of a call through null.
std::string CopyOf(HMODULE module, const char* export_name = "FixtureCopy") {
  auto proc = reinterpret_cast<CopyProc>(reinterpret_cast<void*>(GetProcAddress(module, export_name)));
  return proc ? proc() : "<no export>";
}

// Finds, loads and locks the resource, then takes the length from SizeofResource, since resource
// data need not end in a zero byte. A resource of size 0 gives "", which stays distinct from "<not
// found>".
std::string ResourceText(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC resource = FindResourceA(module, name, type);
  if (!resource) return "<not found>";
  const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
  return std::string(data, SizeofResource(module, resource));
}

bool IsRegisteredResourceModule(HMODULE module) {
  for (HMODULE m = zrt::NextResourceModule(nullptr); m; m = zrt::NextResourceModule(m))
    if (m == module) return true;
  return false;
}

// Changes the directory for the whole process and puts it back in the destructor, so that it is
// also restored when an ASSERT leaves the test early.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const char* folder) {
    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT.
    EXPECT_NE(getcwd(saved_, sizeof saved_), nullptr);
    EXPECT_EQ(chdir(folder), 0);
  }
  ~CurrentDirectory() { EXPECT_EQ(chdir(saved_), 0); }

 private:
  char saved_[PATH_MAX];
};

TEST(Modules, LoadingTwiceGivesOneHandleThatLivesUntilTheLastFree) {
  HMODULE first = LoadLibraryA("FixtureResources.dll");
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryA("FixtureResources.dll"), first);
  EXPECT_EQ(CopyOf(first), "resources");
  // Two loads made two references. This free leaves one, the next leaves none, and the third is
  // refused because the handle no longer names a loaded module.
  EXPECT_TRUE(FreeLibrary(first));
  // The lookup adds no reference of its own: after one more free the same lookup gives null.
  EXPECT_EQ(GetModuleHandleA("FixtureResources.dll"), first) << "one reference is left";
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleA("FixtureResources.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Modules, TheExecutablesFolderIsSearchedAndTheCurrentDirectoryNever) {
  CurrentDirectory inside(ZRT_TEST_CURRENT_DIR);
  // FixtureSearch.dll exists both beside the executable and in the current directory. The bare
  // name must give "executable folder", while the same name with a leading dot and separator gives
  // "current directory".
  struct Case {
    const char* name;
    const char* copy;  // null: not loaded
  } cases[] = {
      {"FixtureSearch.dll", "executable folder"},
      {"FixtureCwdOnly.dll", nullptr},  // planted in the folder the program runs in
      {".\\FixtureSearch.dll", "current directory"},  // a path is taken as it is
      {"./FixtureSearch.dll", "current directory"},
      {".\\FixtureCwdOnly.dll", "current directory only"},
  };
  for (const Case& c : cases) {
    HMODULE module = LoadLibraryA(c.name);
    if (!c.copy) {
      EXPECT_EQ(module, nullptr) << c.name << " was loaded from the current directory";
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << c.name;
      // A failed load must not leave the name registered either.
      EXPECT_EQ(GetModuleHandleA(c.name), nullptr) << c.name;
      continue;
    }
    ASSERT_NE(module, nullptr) << c.name << ": " << GetLastError();
    EXPECT_EQ(CopyOf(module), c.copy) << c.name;
    // Rows reuse library names, so each has to start with the library unloaded; otherwise a module
    // from an earlier row could answer for it.
    FreeLibrary(module);
  }
}

TEST(Modules, TheDllSearchSettingsAreAcceptedAndTheCurrentDirectoryStaysOutOfTheSearch) {
  CurrentDirectory inside(ZRT_TEST_CURRENT_DIR);
  EXPECT_TRUE(SetDllDirectoryA(""));
  EXPECT_TRUE(SetDllDirectoryA(nullptr));
  EXPECT_EQ(LoadLibraryA("FixtureCwdOnly.dll"), nullptr);
  EXPECT_FALSE(SetDllDirectoryA(ZRT_TEST_CURRENT_DIR));  // adding a folder is not offered
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Repeated after the refused call, to show that the folder was not added in spite of the error.
  EXPECT_EQ(LoadLibraryA("FixtureCwdOnly.dll"), nullptr);
  EXPECT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                       LOAD_LIBRARY_SEARCH_SYSTEM32));
  EXPECT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  EXPECT_EQ(LoadLibraryA("FixtureCwdOnly.dll"), nullptr);
  for (DWORD refused : {0x0u, 0x100u /* LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR */}) {
    SetLastError(0);
    EXPECT_FALSE(SetDefaultDllDirectories(refused));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(Modules, FailuresSetTheWindowsErrorCodes) {
  // The file exists under a library's name but holds plain text, which separates "found but not
  // loadable" from "not found".
  const std::string notALibrary = ::testing::TempDir() + "NotALibrary.dll";
  FILE* file = std::fopen(notALibrary.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("plain text, not a shared object\n", file);
  // Closing writes the buffered text out, so the load below meets the text and not an empty file.
  std::fclose(file);
  // A missing folder gives ERROR_MOD_NOT_FOUND just like a missing file; loading does not use the
  // separate path error that opening a file has.
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {"NoSuchLibrary.dll", ERROR_MOD_NOT_FOUND},
      {"\\no\\such\\folder\\FixtureResources.dll", ERROR_MOD_NOT_FOUND},
      {notALibrary, ERROR_BAD_EXE_FORMAT},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  std::remove(notALibrary.c_str());

  HMODULE module = LoadLibraryA("FixtureResources.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);
}

TEST(Modules, ADependencysExportsAndResourcesAreNotTheModules) {
  HMODULE dependent = LoadLibraryA("FixtureDependent.dll");
  ASSERT_NE(dependent, nullptr) << GetLastError();
  EXPECT_EQ(CopyOf(dependent, "FixtureDependentCopy"), "resources");
  EXPECT_EQ(GetProcAddress(dependent, "FixtureCopy"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(FindResourceA(dependent, MAKEINTRESOURCEA(7001), "TEXT"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_FALSE(IsRegisteredResourceModule(dependent));
  EXPECT_EQ(zrt::NextResourceModule(nullptr), nullptr) << "the dependency was not loaded by name";
  FreeLibrary(dependent);
}

TEST(Modules, ModuleFileNamesAreWindowsPathsCutAsWindowsCutsThem) {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(length, 0);
  std::string expected(path, static_cast<size_t>(length));
  for (char& c : expected)
    if (c == '/') c = '\\';
  const DWORD n = static_cast<DWORD>(expected.size());

  // With n characters, a size of n + 1 just fits and returns n. A size of n keeps n - 1 characters
  // and the terminator and also returns n, so the last error tells the two apart. A size of 1
  // leaves room for the terminator alone.
  struct Case {
    DWORD size;
    DWORD result;
    std::string text;
    DWORD error;
  } cases[] = {
      {n + 10, n, expected, 0},
      {n + 1, n, expected, 0},
      {n, n, expected.substr(0, n - 1), ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    // n is below PATH_MAX, so the 16 extra bytes cover the largest size in the table, n + 10.
    char buffer[PATH_MAX + 16];
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, c.size), c.result) << c.size;
    EXPECT_EQ(buffer, c.text) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
  }
  char buffer[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, MAX_PATH) > 0, true);

  HMODULE library = LoadLibraryA("FixtureResources.dll");
  ASSERT_NE(library, nullptr);
  char libraryPath[PATH_MAX];
  ASSERT_GT(GetModuleFileNameA(library, libraryPath, sizeof libraryPath), 0u);
  const std::string folder = expected.substr(0, expected.rfind('\\'));
  EXPECT_EQ(std::string(libraryPath), folder + "\\FixtureResources.dll");
  // Module names are compared without regard to case.
  EXPECT_EQ(GetModuleHandleA("fixtureresources.DLL"), library);
  EXPECT_EQ(GetModuleHandleA("FixtureResources"), library) << "\".dll\" is implied";
  FreeLibrary(library);
}

TEST(Resources, FoundByIdAndTypeInTheGivenModule) {
  HMODULE library = LoadLibraryA("FixtureResources.dll");
  ASSERT_NE(library, nullptr);
  // "#7001" is the text form of the id 7001, type names ignore case, and a null module means the
  // executable. A type the module lacks altogether gives the type error: the library has "TEXT"
  // but no 7003 in it, so that is a name error, while RT_BITMAP is a type error.
  struct Case {
    HMODULE module;
    LPCSTR name;
    LPCSTR type;
    std::string text;
    DWORD error;
  } cases[] = {
      {library, MAKEINTRESOURCEA(7001), "TEXT", "FIXTURE_KEY=library text\r\n", 0},
      {library, "#7001", "text", "FIXTURE_KEY=library text\r\n", 0},
      {library, MAKEINTRESOURCEA(7002), RT_RCDATA, "", 0},
      {nullptr, MAKEINTRESOURCEA(7001), "TEXT", "executable text", 0},
      {GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7001), "TEXT", "executable text", 0},
      {library, MAKEINTRESOURCEA(7003), "TEXT", "<not found>", ERROR_RESOURCE_NAME_NOT_FOUND},
      {library, "FIXTURE", "TEXT", "<not found>", ERROR_RESOURCE_NAME_NOT_FOUND},
      {library, MAKEINTRESOURCEA(7001), RT_BITMAP, "<not found>", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, MAKEINTRESOURCEA(7002), RT_RCDATA, "<not found>", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    // An integer id is a number stored in the pointer itself; using it as a string would read from
    // an invalid address.
    const std::string id = IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name)) : c.name;
    EXPECT_EQ(ResourceText(c.module, c.name, c.type), c.text) << id;
    EXPECT_EQ(GetLastError(), c.error) << id;
  }
  // A resource handle of one module means nothing to another.
  HRSRC libraryText = FindResourceA(library, MAKEINTRESOURCEA(7001), "TEXT");
  // Null stands for the executable here, so the library's resource handle is looked up in the
  // wrong module and refused.
  EXPECT_EQ(SizeofResource(nullptr, libraryText), 0u);
  EXPECT_EQ(LoadResource(nullptr, libraryText), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  FreeLibrary(library);
}

TEST(Resources, TheFrameworkSearchSeesALibraryExactlyWhileItIsLoaded) {
  HMODULE application = GetModuleHandleA(nullptr);
  // No loaded module has 7002 yet. The search then falls back to the application, so its result
  // alone does not prove that the resource exists.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(7002), RT_RCDATA), application);

  HMODULE library = LoadLibraryA("FixtureResources.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(IsRegisteredResourceModule(library));
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(7002), RT_RCDATA), library);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(7001), "TEXT"), application)
      << "the application's own resources come first";

  // Unloading must also take the library off the list, or the next search would return a handle to
  // a module that is gone.
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_FALSE(IsRegisteredResourceModule(library));
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(7002), RT_RCDATA), application);
  EXPECT_EQ(FindResourceA(application, MAKEINTRESOURCEA(7002), RT_RCDATA), nullptr);
}

TEST(Resources, ResourceModulesAreListedInLoadOrder) {
  const char* orders[][3] = {
      {"FixtureSearch.dll", "FixtureDependent.dll", "FixtureResources.dll"},
      {"FixtureResources.dll", "FixtureDependent.dll", "FixtureSearch.dll"},
  };
  for (const auto& order : orders) {
    HMODULE loaded[3];
    for (int i = 0; i < 3; ++i) ASSERT_NE(loaded[i] = LoadLibraryA(order[i]), nullptr);
    // The middle one holds no resources of its own.
    EXPECT_EQ(zrt::NextResourceModule(nullptr), loaded[0]) << order[0];
    EXPECT_EQ(zrt::NextResourceModule(loaded[0]), loaded[2]) << order[0];
    EXPECT_EQ(zrt::NextResourceModule(loaded[2]), nullptr) << order[0];
    for (HMODULE module : loaded) FreeLibrary(module);
    EXPECT_EQ(zrt::NextResourceModule(nullptr), nullptr);
  }
}

// The snapshot's modules of the calling process that it has handles for, in snapshot order.
std::vector<HMODULE> SnapshotHandles() {
  std::vector<HMODULE> handles;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  MODULEENTRY32 entry{};
  // The size must be set before Module32First, which uses it to recognise the structure's layout.
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    // Entries without a handle are passed over, so the result can be compared exactly with the
    // executable and the two loaded fixtures.
    if (entry.hModule) handles.push_back(entry.hModule);
  }
  CloseHandle(snapshot);
  return handles;
}

TEST(ModuleSnapshot, GivesEachLoadedModuleItsHandleInLoadOrder) {
  const char* orders[][2] = {
      {"FixtureSearch.dll", "FixtureResources.dll"},
      {"FixtureResources.dll", "FixtureSearch.dll"},
  };
  for (const auto& order : orders) {
    HMODULE first = LoadLibraryA(order[0]);
    HMODULE second = LoadLibraryA(order[1]);
    ASSERT_TRUE(first && second) << order[0];
    const std::vector<HMODULE> handles = SnapshotHandles();
    ASSERT_FALSE(handles.empty());
    EXPECT_EQ(handles.front(), GetModuleHandleA(nullptr)) << "the executable first";
    EXPECT_EQ(handles, (std::vector<HMODULE>{GetModuleHandleA(nullptr), first, second}))
        << order[0];
    // The loader's list is the same, and tells what it needs when given too little room.
    HMODULE listed[8] = {};
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), listed, sizeof listed, &needed));
    ASSERT_EQ(needed, handles.size() * sizeof(HMODULE));
    EXPECT_EQ(std::vector<HMODULE>(listed, listed + handles.size()), handles) << order[0];
    HMODULE one[1] = {};
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), one, sizeof one, &needed));
    EXPECT_EQ(needed, handles.size() * sizeof(HMODULE));
    EXPECT_EQ(one[0], GetModuleHandleA(nullptr));
    EXPECT_FALSE(EnumProcessModules(nullptr, listed, sizeof listed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Each handle is the one FindResourceA takes.
    HMODULE resources = order[0][7] == 'R' ? first : second;
    EXPECT_NE(FindResourceA(resources, MAKEINTRESOURCEA(7001), "TEXT"), nullptr);
    FreeLibrary(second);
    FreeLibrary(first);
  }
}

}  // namespace
