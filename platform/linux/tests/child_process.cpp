// Helper program for the process tests. What it does comes from CHILD_ACTION, so that its
// command line is free for the tests to choose:
//   exit:<code>            ExitProcess(code)             return:<code>  returns code from main
//   terminate-self:<code>  TerminateProcess(GetCurrentProcess(), code)
//   crash-filter:<code>    a SIGSEGV handler that ends the process as a crash handler does,
//                          with TerminateProcess(GetCurrentProcess(), code), then a SIGSEGV
//   crash-at-exit:<code>   the same handler, then ExitProcess(1001) with a clean-up that crashes
//   segv                   writes through a null pointer
//   raise:<signal number>  raises the signal
//   hang                   waits for ever
//   hold:<file>            opens the file without sharing, sets the event named in CHILD_READY,
//                          and waits for ever
//   profile-writes:<file>  writes the keys Child0 to Child99 of section S to the profile file
//   record:<file>          writes the command line, the current directory, and what the
//                          environment held when the first static constructor ran, then ends
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win32.h"

namespace {

// What a static constructor of the program sees: the layer's private variables must be gone.
struct EnvironmentAtStart {
  std::string privateVariables;
  EnvironmentAtStart() {
    for (const char* name : {"ZRT_COMMAND_LINE", "ZRT_EXIT_CODE_FD"})
      if (getenv(name)) privateVariables += std::string(name) + " ";
  }
} environmentAtStart;

UINT crashCode = 0;

void EndAsACrashHandlerDoes(int) { TerminateProcess(GetCurrentProcess(), crashCode); }

void CrashNow() { *static_cast<volatile int*>(nullptr) = 1; }

UINT Number(const char* text) { return static_cast<UINT>(strtoul(text, nullptr, 0)); }

void Record(const char* file) {
  char here[MAX_PATH] = "";
  const DWORD length = GetCurrentDirectoryA(sizeof here, here);
  if (length == 0 || length >= sizeof here) ExitProcess(91);
  const char* mark = getenv("CHILD_MARK");
  const std::string text = std::string(GetCommandLineA()) + "\n" + here + "\n" +
                           environmentAtStart.privateVariables + "\n" + (mark ? mark : "") +
                           "\n";
  const HANDLE out = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (out == INVALID_HANDLE_VALUE ||
      !WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size() || !CloseHandle(out))
    ExitProcess(90);
}

}  // namespace

int main() {
  const char* action = getenv("CHILD_ACTION");
  if (!action) return 80;
  const char* colon = strchr(action, ':');
  const std::string verb = colon ? std::string(action, colon) : std::string(action);
  const char* argument = colon ? colon + 1 : "";
  if (verb == "exit") ExitProcess(Number(argument));
  if (verb == "return") return static_cast<int>(Number(argument));
  if (verb == "terminate-self") TerminateProcess(GetCurrentProcess(), Number(argument));
  if (verb == "crash-filter" || verb == "crash-at-exit") {
    crashCode = Number(argument);
    signal(SIGSEGV, EndAsACrashHandlerDoes);
  }
  if (verb == "crash-at-exit") {
    atexit(CrashNow);
    ExitProcess(1001);
  }
  if (verb == "segv" || verb == "crash-filter") CrashNow();
  if (verb == "raise") raise(static_cast<int>(Number(argument)));
  if (verb == "hold") {
    const HANDLE file = CreateFileA(argument, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const char* ready = getenv("CHILD_READY");
    const HANDLE event = ready ? OpenEventA(EVENT_ALL_ACCESS, FALSE, ready) : nullptr;
    if (file == INVALID_HANDLE_VALUE || !event || !SetEvent(event)) ExitProcess(92);
  }
  if (verb == "hang" || verb == "hold") WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
  if (verb == "profile-writes") {
    for (int i = 0; i < 100; ++i)
      if (!WritePrivateProfileStringA("S", ("Child" + std::to_string(i)).c_str(), "1", argument))
        ExitProcess(93);
    ExitProcess(0);
  }
  if (verb == "record") {
    Record(argument);
    ExitProcess(0);
  }
  return 81;
}
