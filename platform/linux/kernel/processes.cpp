// Processes: creation, exit codes, termination, and the command line a process was given.
//
// Exit codes are 32 bits on Windows but 8 bits in a POSIX exit status. A parent that uses
// this layer therefore hands its child the write end of a pipe (its number in the private
// variable ZRT_EXIT_CODE_FD); ExitProcess and TerminateProcess(GetCurrentProcess(), code)
// write the full code there before the process ends, and the parent takes it when the low
// byte agrees with the exit status. The command line travels in ZRT_COMMAND_LINE. Both
// variables are taken out of the environment before any static constructor of the program.
//
// A child killed by a signal ends with the exception code Windows gives for that fault:
//   SIGSEGV, SIGBUS  0xC0000005 (access violation)     SIGILL   0xC000001D (illegal instruction)
//   SIGFPE           0xC0000094 (integer divide by 0)  SIGTRAP  0x80000003 (breakpoint)
//   SIGABRT          3 (what the C run-time's abort gives)
//   SIGINT, SIGTERM, SIGHUP  0xC000013A (ended by Ctrl+C or the session)
//   SIGKILL and others from outside  1 (what a forced end of the task gives)
// TerminateProcess itself ends a child with SIGKILL and gives the code it was passed.
// win32.h before the system headers: its _stat64 fields share names with st_atime macros.
#include "command_line.h"
#include "futex.h"
#include "handles.h"
#include "path_errors.h"
#include "paths.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace zrt {
namespace {

constexpr char kCommandLineVariable[] = "ZRT_COMMAND_LINE";
constexpr char kExitCodeVariable[] = "ZRT_EXIT_CODE_FD";

// Plain data, set by the start-up constructor below before any dynamic initialisation.
char* startCommandLine = nullptr;
int exitCodeFd = -1;

// Only async-signal-safe calls: a crash handler ends the process through here.
void ReportExitCode(UINT code) {
  if (exitCodeFd < 0) return;
  const uint32_t value = code;
  ssize_t written;
  do {
    written = write(exitCodeFd, &value, sizeof value);
  } while (written < 0 && errno == EINTR);
}

char* CommandLineFromArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; argv && i < argc && argv[i]; ++i)
    arguments.push_back(i == 0 ? ToWindowsPath(argv[i]) : argv[i]);
  return strdup(JoinCommandLine(arguments).c_str());
}

__attribute__((constructor(101))) void TakeStartupVariables(int argc, char** argv, char**) {
  if (const char* line = getenv(kCommandLineVariable)) {
    startCommandLine = strdup(line);
    unsetenv(kCommandLineVariable);
  } else {
    startCommandLine = CommandLineFromArguments(argc, argv);
  }
  if (const char* number = getenv(kExitCodeVariable)) {
    char* end = nullptr;
    const long fd = strtol(number, &end, 10);
    // Kept from the process's own children, which get pipes of their own.
    if (end && *end == '\0' && fd > 2 && fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0)
      exitCodeFd = static_cast<int>(fd);
    unsetenv(kExitCodeVariable);
  }
}

DWORD ExceptionCodeForSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
      return 0xC0000005ul;
    case SIGILL:
      return 0xC000001Dul;
    case SIGFPE:
      return 0xC0000094ul;
    case SIGTRAP:
      return 0x80000003ul;
    case SIGABRT:
      return 3;
    case SIGINT:
    case SIGTERM:
    case SIGHUP:
      return 0xC000013Aul;
    default:
      return 1;
  }
}

class ProcessObject final : public KernelObject {
 public:
  ProcessObject(pid_t pid, int exitCodePipe) : pid_(pid), exitCodePipe_(exitCodePipe) {}
  ~ProcessObject() override { close(exitCodePipe_); }

  std::atomic<uint32_t>* ChangeCounter() override { return &changes_; }
  Acquisition TryAcquire() override {
    return finished_.load() ? Acquisition::Acquired : Acquisition::NotSignalled;
  }

  DWORD ExitCode() const { return finished_.load() ? exitCode_ : STILL_ACTIVE; }
  pid_t Pid() const { return pid_; }

  // The child is killed only while it has not been reaped, so its pid cannot be another's.
  bool Terminate(UINT code) {
    std::lock_guard<std::mutex> guard(lock_);
    if (ended_) return false;
    if (!terminating_) {
      terminating_ = true;
      terminateCode_ = code;
    }
    kill(pid_, SIGKILL);
    return true;
  }

  // Runs on the child's own reaper thread; waits for this pid only, never for any child.
  void Reap() {
    siginfo_t info;
    while (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      ended_ = true;
    }
    int status = 0;
    pid_t reaped;
    do {
      reaped = waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    exitCode_ = reaped == pid_ ? CodeFromStatus(status) : 1;
    finished_.store(true);
    BumpAndWake(&changes_);
  }

 private:
  DWORD CodeFromStatus(int status) {
    if (WIFSIGNALED(status)) {
      const int signalNumber = WTERMSIG(status);
      return signalNumber == SIGKILL && terminating_ ? terminateCode_
                                                     : ExceptionCodeForSignal(signalNumber);
    }
    const DWORD lowByte = WEXITSTATUS(status);
    uint32_t reported = 0;
    return LastReportedCode(&reported) && (reported & 0xFF) == lowByte ? reported : lowByte;
  }

  // The last code written wins: a process that crashes while ExitProcess runs the static
  // destructors reports again, from its crash handler.
  bool LastReportedCode(uint32_t* code) {
    uint32_t words[64];
    bool any = false;
    ssize_t got;
    while ((got = read(exitCodePipe_, words, sizeof words)) >=
           static_cast<ssize_t>(sizeof *words)) {
      *code = words[got / sizeof *words - 1];
      any = true;
    }
    return any;
  }

  const pid_t pid_;
  const int exitCodePipe_;
  std::mutex lock_;
  bool ended_ = false;
  bool terminating_ = false;
  UINT terminateCode_ = 0;
  std::atomic<uint32_t> changes_{0};
  std::atomic<bool> finished_{false};
  DWORD exitCode_ = 0;
};

// Everything the child is started with.
struct LaunchPlan {
  std::string program;
  std::string directory;  // empty: the parent's
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

bool IsPrivateVariable(const char* entry) {
  for (const char* name : {kCommandLineVariable, kExitCodeVariable}) {
    const size_t length = strlen(name);
    if (strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

// A Windows environment block: "NAME=value\0...\0\0".
std::vector<std::string> EnvironmentFrom(const char* block) {
  std::vector<std::string> entries;
  if (block) {
    for (const char* entry = block; *entry; entry += strlen(entry) + 1)
      if (!IsPrivateVariable(entry)) entries.emplace_back(entry);
  } else {
    for (char** entry = environ; entry && *entry; ++entry)
      if (!IsPrivateVariable(*entry)) entries.emplace_back(*entry);
  }
  return entries;
}

std::string AbsoluteProgramPath(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  char here[4096];
  if (!getcwd(here, sizeof here)) return program;
  return std::string(here) + "/" + program;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Whether the child could make the folder its current directory: chdir needs a folder that
// the user may search.
bool IsEnterableFolder(const std::string& folder) {
  struct stat status;
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         access(folder.c_str(), X_OK) == 0;
}

DWORD ErrorForSpawnFailure(const LaunchPlan& plan, int error) {
  // The folder is entered before the program runs: a folder that cannot be entered is the
  // reason whatever error came back.
  if (!plan.directory.empty() && !IsEnterableFolder(plan.directory)) return ERROR_DIRECTORY;
  if (error == ENOEXEC || error == ELIBBAD) return ERROR_BAD_EXE_FORMAT;
  return ErrorForPath(error, plan.program);  // a missing folder on the way: its own error
}

// The parts of a spawn that need releasing, released on every way out.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Starts the child; the pid, or -1 with the Win32 error set. posix_spawn starts it without
// copying the parent (the parent waits until the program runs or has failed to), and reports
// a failure of the folder change or of the program's start as its result. The child starts
// with no signal blocked, in the given folder, with the exit-code pipe's write end open.
pid_t Launch(LaunchPlan& plan, int* exitCodeReadEnd) {
  int exitPipe[2];
  if (pipe2(exitPipe, O_CLOEXEC) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  plan.environment.push_back(std::string(kExitCodeVariable) + "=" + std::to_string(exitPipe[1]));
  std::vector<char*> argv = PointersTo(plan.arguments);
  std::vector<char*> envp = PointersTo(plan.environment);
  SpawnSettings settings;
  sigset_t none;
  sigemptyset(&none);
  // A descriptor duplicated onto itself loses its close-on-exec flag: this one end survives.
  int error = posix_spawn_file_actions_adddup2(&settings.actions, exitPipe[1], exitPipe[1]);
  if (error == 0 && !plan.directory.empty())
    error = posix_spawn_file_actions_addchdir_np(&settings.actions, plan.directory.c_str());
  if (error == 0) error = posix_spawnattr_setsigmask(&settings.attributes, &none);
  if (error == 0) error = posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (error == 0) {
    error = posix_spawn(&pid, plan.program.c_str(), &settings.actions, &settings.attributes,
                        argv.data(), envp.data());
  }
  close(exitPipe[1]);
  if (error != 0) {  // a child that failed has been waited for already
    SetLastError(ErrorForSpawnFailure(plan, error));
    close(exitPipe[0]);
    return -1;
  }
  fcntl(exitPipe[0], F_SETFL, O_NONBLOCK);
  *exitCodeReadEnd = exitPipe[0];
  return pid;
}

void* ReaperMain(void* start) {
  std::unique_ptr<std::shared_ptr<ProcessObject>> process(
      static_cast<std::shared_ptr<ProcessObject>*>(start));
  (*process)->Reap();
  return nullptr;
}

// One small thread per child waits for its end: a 32-bit process has little address space
// for the system's default 8 MiB stacks.
bool StartReaper(const std::shared_ptr<ProcessObject>& process) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  auto* start = new std::shared_ptr<ProcessObject>(process);
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, ReaperMain, start);
  pthread_attr_destroy(&attributes);
  if (result == 0) return true;
  delete start;
  return false;
}

bool MakePlan(LPCSTR applicationName, LPCSTR commandLine, LPVOID environment,
              LPCSTR currentDirectory, LaunchPlan* plan) {
  const std::string line = commandLine ? commandLine : "";
  // main's arguments are the line's words, as the Windows C run-time splits them: the first
  // word is argv[0], conventionally but not necessarily the program's name.
  plan->arguments = SplitCommandLine(line);
  std::string program;
  if (applicationName && *applicationName) {
    program = applicationName;
  } else if (!plan->arguments.empty()) {
    program = plan->arguments.front();
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  plan->program = AbsoluteProgramPath(ToPosixPath(program.c_str()));
  if (plan->arguments.empty()) plan->arguments.push_back(plan->program);
  if (currentDirectory && *currentDirectory) plan->directory = ToPosixPath(currentDirectory);
  plan->environment = EnvironmentFrom(static_cast<const char*>(environment));
  plan->environment.push_back(std::string(kCommandLineVariable) + "=" + line);
  return true;
}

}  // namespace
}  // namespace zrt

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA, LPPROCESS_INFORMATION processInformation) {
  zrt::LaunchPlan plan;
  if (!zrt::MakePlan(applicationName, commandLine, environment, currentDirectory, &plan))
    return FALSE;
  int exitCodeReadEnd = -1;
  const pid_t pid = zrt::Launch(plan, &exitCodeReadEnd);
  if (pid < 0) return FALSE;
  auto process = std::make_shared<zrt::ProcessObject>(pid, exitCodeReadEnd);
  if (!zrt::StartReaper(process)) {
    // Without a reaper its end could never be seen: take the child back at once.
    process->Terminate(ERROR_NOT_ENOUGH_MEMORY);
    process->Reap();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HANDLE handle = zrt::OpenHandle(process);
  // The primary thread's handle shows the same end as the process's.
  HANDLE threadHandle = zrt::OpenHandle(process);
  if (processInformation) {
    processInformation->hProcess = handle;
    processInformation->hThread = threadHandle;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  } else {
    CloseHandle(handle);
    CloseHandle(threadHandle);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto object = zrt::ObjectAs<zrt::ProcessObject>(process);
  if (!object) return FALSE;
  *exitCode = object->ExitCode();
  return TRUE;
}

// For the calling process this is async-signal-safe: crash handlers end the process here.
BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (process == GetCurrentProcess()) {
    zrt::ReportExitCode(exitCode);
    _exit(static_cast<int>(exitCode & 0xFF));
  }
  auto object = zrt::ObjectAs<zrt::ProcessObject>(process);
  if (!object) return FALSE;
  if (!object->Terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // it has already ended
    return FALSE;
  }
  return TRUE;
}

// Static objects are destroyed as on a return from main, after the code has been reported.
void ExitProcess(UINT exitCode) {
  zrt::ReportExitCode(exitCode);
  exit(static_cast<int>(exitCode & 0xFF));
}

// The pseudo-handle that means "the calling process", as on Windows.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

LPSTR GetCommandLineA() {
  static char empty[1] = "";
  return zrt::startCommandLine ? zrt::startCommandLine : empty;
}
