// Linux layer, in place of the system (win32_shell.h).
// ShellExecuteA: the desktop's handler through xdg-open (or ZRT_SHELL_OPEN), started directly
// with the target as its one argument: no shell ever sees the target, so nothing in it can
// change what runs.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "win32.h"

extern char** environ;

namespace {

const char* OpenProgram() {
  const char* program = std::getenv("ZRT_SHELL_OPEN");
  return program && *program ? program : "xdg-open";
}

HINSTANCE ShellResult(int code) {
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(code));
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  if (verb && *verb && std::strcmp(verb, "open") != 0) return ShellResult(SE_ERR_NOASSOC);
  if (!file || !*file) return ShellResult(static_cast<int>(ERROR_FILE_NOT_FOUND));
  std::string program = OpenProgram();
  std::string target = file;
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return ShellResult(static_cast<int>(ERROR_FILE_NOT_FOUND));
  }
  // The handler runs on its own; its end is collected so that it leaves no zombie behind.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ShellResult(42);
}
