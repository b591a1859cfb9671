/*
 * Gives the tests their files, variables and helper processes through the Win32 calls themselves,
 * so a failing chore is reported with the platform's own results. The parts build on each other: a
 * scratch folder is emptied by the recursive tree removal, and the kernel fixture puts its object
 * folder inside a scratch folder and names it in a scoped variable. Objects undo in their
 * destructors what they set up, so the order of members decides the order of cleaning up. A
 * process handle from Start belongs to the caller until Finish waits for it and closes it.
 */
#include "conformance.h"

#include <atomic>

namespace zrt_test {

std::string WindowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path cut short returns the buffer size, so a length of MAX_PATH counts as failure.
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string Helper(const char* name) {
#ifdef _WIN32
  return ProgramFolder() + name + ".exe";
#else
  return ProgramFolder() + name;
#endif
}

std::string FileText(const std::string& path) {
  // Sharing everything, so the reader is in no writer's way.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<none>";
  std::string text;
  char chunk[65536];
  // The loop ends at a read of zero bytes and also on a read error, so a failed read gives the
  // text up to there.
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  return text;
}

bool PutFile(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool written =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
      done == text.size();
  // The handle is closed first, so it does not stay open when the write failed or was short.
  return CloseHandle(file) && written;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Works depth first, because RemoveDirectoryA takes an empty folder only. Failures further down
// are not checked there: whatever stays makes the last call fail.
bool RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string inner = path + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(inner);
      else
        DeleteFileA(inner.c_str());
    } while (FindNextFileA(find, &entry));
    // An open search can keep the folder in use, so it ends before the folder is removed.
    FindClose(find);
  }
  return RemoveDirectoryA(path.c_str()) != 0;
}

ScratchFolder::ScratchFolder(const char* what) {
  char temporary[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, temporary);
  if (length == 0 || length >= MAX_PATH) return;
  // Shared by all scratch folders of the process. With the process id it keeps the names apart, as
  // in "zrt-stat-1234-0" and then "zrt-cwd-1234-1".
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = temporary + std::string("zrt-") + what + "-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
    // A taken name is worth another number. After any other error path_ stays empty, which Made()
    // reports.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

ScratchFolder::~ScratchFolder() {
  // With an empty path RemoveTree would search "\*", the root of the current drive, so a folder
  // that was not made must be skipped.
  if (Made()) {
    EXPECT_TRUE(RemoveTree(path_)) << path_;
  }
}

int ScratchFolder::Entries() const {
  int count = 0;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(Path("*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") ++count;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return count;
}

// Keeps the pointer to the name, not a copy, so the name must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  // The size counts the closing zero: an empty value gives 1 and an unset variable 0, which tells
  // the two apart.
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  hadValue_ = size > 0;
  if (hadValue_) {
    std::string saved(size, '\0');
    // This call returns the length without the zero, so the resize cuts it off: for "abc" the size
    // is 4 and the length 3.
    saved.resize(GetEnvironmentVariableA(name, &saved[0], size));
    saved_ = saved;
  }
  SetEnvironmentVariableA(name, value);
}

ScopedVariable::~ScopedVariable() {
  SetEnvironmentVariableA(name_, hadValue_ ? saved_.c_str() : nullptr);
}

namespace {

// A new empty script in the temporary folder, named after the process.
std::string EmptyScript() {
  char folder[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, folder);
  const std::string path =
      folder + std::string("zrt-script-") + std::to_string(GetCurrentProcessId()) + ".txt";
  PutFile(path, "");
  return path;
}

}  // namespace

// Members are initialised in the order of their declaration, so the script file exists before the
// variable names it.
UnattendedScript::UnattendedScript()
    : path_(EmptyScript()),
      script_("ZRT_UI_SCRIPT", path_),
      transcript_("ZRT_UI_TRANSCRIPT", nullptr) {}

UnattendedScript::~UnattendedScript() { DeleteFileA(path_.c_str()); }

HANDLE Start(const std::string& program, std::string commandLine, const char* directory,
             DWORD* pid) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessA may write into the command line, hence the parameter taken by value and passed
  // as a writable buffer.
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      directory, &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  if (pid) *pid = info.dwProcessId;
  return info.hProcess;
}

DWORD Finish(HANDLE process) {
  // If the wait runs out, the test is marked as failed but goes on, and the code given is
  // STILL_ACTIVE.
  DWORD code = STILL_ACTIVE;
  EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  CloseHandle(process);
  return code;
}

// scratchFolder_ must stay the first member, as the others take their paths from it. On the way
// out the variable is put back before the folder is removed.
KernelTest::KernelTest()
    : scratchFolder_("kernel"),
      scratch_(scratchFolder_.Path()),
      objects_(scratchFolder_.Path("objects")),
      objectsVariable_("ZRT_OBJECTS_DIR", objects_.c_str()) {}

}  // namespace zrt_test
