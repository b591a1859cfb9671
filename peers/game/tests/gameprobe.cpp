// gameprobe.exe: the launcher's side of the game, for checking the Windows game under Wine.
//
//   gameprobe.exe start <program> <command line>
//       makes the heartbeat event and the pause event (set) as the launcher does, starts the
//       program with exactly that command line, and ends with the program's exit code
//   gameprobe.exe beats <count> <timeout ms>
//       opens the running game's heartbeat event and ends with 0 once it has seen <count>
//       beats, each within the timeout, 1 when one did not come, 2 when there is no event
//   gameprobe.exe paused
//       ends with 0 when the pause event is set, 1 when it is clear, 2 when there is none
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD kUsageError = 0x7E;
const DWORD kCannotStart = 0x7F;
const DWORD kNoEvent = 2;

DWORD Start(const char* program, const char* commandLine) {
  HANDLE heartbeat = CreateEventA(nullptr, TRUE, FALSE, "ZRT_Watchdog");
  HANDLE pause = CreateEventA(nullptr, TRUE, TRUE, "ZRT_Watchdog_PAUSE");
  std::string line = commandLine;  // CreateProcessA may write into its command line
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  DWORD code = kCannotStart;
  if (CreateProcessA(program, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, &code)) code = kCannotStart;
    CloseHandle(process.hProcess);
  } else {
    std::fprintf(stderr, "gameprobe: cannot start %s (error %lu)\n", program,
                 static_cast<unsigned long>(GetLastError()));
  }
  CloseHandle(pause);
  CloseHandle(heartbeat);
  return code;
}

DWORD Beats(unsigned count, DWORD timeout) {
  HANDLE heartbeat = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, "ZRT_Watchdog");
  if (heartbeat == nullptr) return kNoEvent;
  DWORD result = 0;
  for (unsigned seen = 0; seen < count && result == 0; ++seen) {
    ResetEvent(heartbeat);
    if (WaitForSingleObject(heartbeat, timeout) != WAIT_OBJECT_0) result = 1;
  }
  CloseHandle(heartbeat);
  return result;
}

DWORD Paused() {
  HANDLE pause = OpenEventA(SYNCHRONIZE, FALSE, "ZRT_Watchdog_PAUSE");
  if (pause == nullptr) return kNoEvent;
  DWORD result = WaitForSingleObject(pause, 0) == WAIT_OBJECT_0 ? 0 : 1;
  CloseHandle(pause);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) ExitProcess(Start(argv[2], argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "beats") == 0)
    ExitProcess(Beats(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10)));
  if (argc == 2 && std::strcmp(argv[1], "paused") == 0) ExitProcess(Paused());
  std::fprintf(stderr, "usage: gameprobe.exe start <program> <command line> | beats <count> "
                       "<timeout ms> | paused\n");
  ExitProcess(kUsageError);
}
