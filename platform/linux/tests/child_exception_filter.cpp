// Faults under a filter that does not end the process itself; the last word of the command
// line chooses the filter:
//   hang     the filter never returns (a stuck report): the deadline ends the process
//   search   the filter returns EXCEPTION_CONTINUE_SEARCH: the process ends with the code
//   nested   the filter itself faults, outside any guard: the process dies by the signal
#include <cstring>

#include "win32.h"

namespace {

int* volatile nowhere = nullptr;

LONG WINAPI Hang(EXCEPTION_POINTERS*) {
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, INFINITE);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI Search(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

LONG WINAPI Nested(EXCEPTION_POINTERS*) {
  *nowhere = 2;
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main() {
  const char* commandLine = GetCommandLineA();
  const char* mode = strrchr(commandLine, ' ');
  mode = mode ? mode + 1 : commandLine;
  if (strcmp(mode, "hang") == 0) SetUnhandledExceptionFilter(Hang);
  else if (strcmp(mode, "search") == 0) SetUnhandledExceptionFilter(Search);
  else if (strcmp(mode, "nested") == 0) SetUnhandledExceptionFilter(Nested);
  else return 2;
  if (strcmp(mode, "search") == 0) asm volatile("ud2");
  *nowhere = 1;
  return 0;
}
