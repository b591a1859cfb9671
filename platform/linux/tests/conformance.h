// What the conformance tests share, over win32.h alone so that the same tests build for
// Windows: a scratch folder, files written and read whole, environment variables for a scope,
// the helper programs beside the test, and the markers of known differences.
//
// A check that differs from the platform on purpose, or where Wine departs from the platform's
// documentation, carries a marker with its reason (the list is in platform/linux/README.md):
//   ZRT_ON_LAYER(reason)  true in the Linux build: the layer keeps this difference on purpose;
//   ZRT_ON_WINE(reason)   true in the Windows build: Wine departs here from the platform;
//   ZRT_TODO_LAYER(reason) true in the Linux build: a defect of the layer not yet fixed, kept in
//                         sight (as Wine's todo_wine).
// A check written "ZRT_ON_LAYER(...) ? layer's : platform's" states both behaviours.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32.h"

#ifdef _WIN32
#define ZRT_ON_LAYER(reason) false
#define ZRT_ON_WINE(reason) true  // the Windows build runs under Wine here
#define ZRT_TODO_LAYER(reason) false
#else
#define ZRT_ON_LAYER(reason) true
#define ZRT_ON_WINE(reason) false
#define ZRT_TODO_LAYER(reason) true
#endif

namespace zrt_test {

// The path with '\' for '/', as the layer and the system hand paths out.
std::string WindowsPath(std::string path);

// The folder of the running test program, ending in '\'.
std::string ProgramFolder();

// A helper program built beside the tests ("child_process" is "child_process.exe" on Windows).
std::string Helper(const char* name);

// The file's bytes, or "<none>" when it cannot be opened.
std::string FileText(const std::string& path);
// Writes the file anew with these bytes; false when it cannot.
bool PutFile(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

// A new empty folder under the temporary folder (GetTempPathA), removed with everything in it
// at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* what);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }  // without a closing '\'
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }
  // The names in the folder, "." and ".." left out.
  int Entries() const;

 private:
  std::string path_;
};

// Removes the folder with everything in it; false when something stays.
bool RemoveTree(const std::string& path);

// Sets an environment variable (or removes it, with a null value) for the scope, and puts it
// back as it was when the scope ends.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ScopedVariable(const char* name, const std::string& value)
      : ScopedVariable(name, value.c_str()) {}
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool hadValue_;
  std::string saved_;
};

// The unattended back end for the program's windows, with an empty script (so every box is
// answered as if nobody had) and no transcript: one static object per test program that shows
// windows, made before any test touches the UI.
class UnattendedScript {
 public:
  UnattendedScript();
  ~UnattendedScript();
  UnattendedScript(const UnattendedScript&) = delete;
  UnattendedScript& operator=(const UnattendedScript&) = delete;

 private:
  std::string path_;
  ScopedVariable script_;
  ScopedVariable transcript_;
};

// Starts a program with this command line (and current directory); the process handle, or
// null (GetLastError says why).
HANDLE Start(const std::string& program, std::string commandLine,
             const char* directory = nullptr, DWORD* pid = nullptr);
// Waits (generously) for the process, closes its handle, and gives its exit code.
DWORD Finish(HANDLE process);

// A test with a scratch folder and a private object namespace in it (ZRT_OBJECTS_DIR, which
// the layer reads; on Windows names live in the session).
class KernelTest : public ::testing::Test {
 protected:
  KernelTest();
  void SetUp() override { ASSERT_TRUE(scratchFolder_.Made()); }

  ScratchFolder scratchFolder_;
  std::string scratch_;  // its path
  std::string objects_;
  ScopedVariable objectsVariable_;
};

}  // namespace zrt_test
