// What a crash trial of the launcher's crash tests needs from Linux itself: a fault signal
// sent to one thread of this process (the signal finds it wherever it is, in the C library's
// allocator too), and an end of the process that touches neither the heap nor stdio.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "win32.h"

namespace zrt::test {

// Sends SIGSEGV to the thread of this process with that id (GetCurrentThreadId's).
inline void SendFaultSignalToThread(DWORD threadId) {
  tgkill(getpid(), static_cast<pid_t>(threadId), SIGSEGV);
}

// Writes the two texts and a line end to standard error and ends the process with the code
// at once.
[[noreturn]] inline void EndAtOnce(const char* text, const char* detail, int code) {
  ssize_t ignored = write(2, text, strlen(text));
  ignored = write(2, detail, strlen(detail));
  ignored = write(2, "\n", 1);
  (void)ignored;
  _exit(code);
}

}  // namespace zrt::test
