// exitcode.exe: runs a program and gives back its full 32-bit exit code, which a Linux parent
// of Wine cannot see (it gets the low 8 bits only: 0xDEAD00 reads as 0).
//
//   exitcode.exe [-o <file>] <program> [<argument>...]
//
// The program inherits the standard handles. When it has ended, its exit code is written in
// hex ("0x00DEAD00" and a line end) to <file>, or to the standard output without -o, and
// exitcode.exe ends with the same code. When the program cannot be started, nothing is
// written, and the reason goes to the standard error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Exit codes of exitcode.exe itself when it gives back no code of the program.
constexpr int kUsageError = 0x7E;
constexpr int kNoCode = 0x7F;

// Appends one argument quoted so that the program's run-time splits it back out unchanged:
// backslashes are literal except before a quote, where each is doubled.
void AppendQuoted(std::wstring& commandLine, const std::wstring& argument) {
  if (!commandLine.empty()) commandLine += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    commandLine += argument;
    return;
  }
  commandLine += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the backslashes are doubled and the quote escaped; elsewhere they stand.
    commandLine.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    commandLine += c;
  }
  commandLine.append(2 * backslashes, L'\\');  // they precede the closing quote
  commandLine += L'"';
}

// Runs the command line to its end; false (with the error in *error) when it did not start.
bool RunToEnd(std::wstring commandLine, DWORD* exitCode, DWORD* error) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  BOOL known = GetExitCodeProcess(process.hProcess, exitCode);
  *error = known ? ERROR_SUCCESS : GetLastError();
  CloseHandle(process.hProcess);
  return known != FALSE;
}

bool WriteCode(const wchar_t* path, DWORD code) {
  FILE* out = path ? _wfopen(path, L"w") : stdout;
  if (!out) return false;
  bool written = std::fprintf(out, "0x%08lX\n", static_cast<unsigned long>(code)) > 0;
  written = (path ? std::fclose(out) : std::fflush(out)) == 0 && written;
  return written;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  const wchar_t* codeFile = nullptr;
  if (argc > 2 && std::wcscmp(argv[1], L"-o") == 0) {
    codeFile = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fputs("usage: exitcode.exe [-o <file>] <program> [<argument>...]\n", stderr);
    return kUsageError;
  }
  std::wstring commandLine;
  for (int i = first; i < argc; ++i) AppendQuoted(commandLine, argv[i]);

  DWORD code = 0;
  DWORD error = 0;
  if (!RunToEnd(commandLine, &code, &error)) {
    std::fprintf(stderr, "exitcode.exe: cannot run %ls (error %lu)\n", argv[first],
                 static_cast<unsigned long>(error));
    return kNoCode;
  }
  if (!WriteCode(codeFile, code)) {
    std::fprintf(stderr, "exitcode.exe: cannot write the exit code 0x%08lX\n",
                 static_cast<unsigned long>(code));
    return kNoCode;
  }
  return static_cast<int>(code);
}
