// The launcher's crash reporter: the last-chance filter for every exception that no other
// handler takes, on any thread. It writes the report (exception, registers, memory status,
// modules, call stack) to its log file and ends the process with the exception code. All its
// state is static; it allocates nothing, and the filter runs in signal context.
#pragma once

#include "win32.h"

class CrashReporter {
 public:
  static constexpr int kTitleSize = 128;
  static constexpr int kFileNameSize = 64;
  static constexpr int kLineSize = 256;
  static constexpr int kNumberSize = 64;
  static constexpr int kManualWalkDepth = 50;
  // The executable's path for the header's file status and the folder of the report: the
  // longest a Windows path may be.
  static constexpr DWORD kLongPathSize = 32768;
  // Modules whose address ranges the manual walk knows (a snapshot holds no more).
  static constexpr int kMaxModules = 256;
  // The stack a stack overflow's report is written on: room for the system's calls.
  static constexpr DWORD kReportStackSize = 256 * 1024;

  // Installs the reporter: deletes an old report of that name, registers CrashFilter and
  // loads "IMAGEHLP.DLL" when present. Longer texts are cut to fit their buffers. The file
  // name is taken in the executable's folder, found here once, whatever the current directory
  // is now or at the crash. There is no destructor: the reporter stays installed until the
  // process ends.
  CrashReporter(const char* title, const char* fileName);

  static LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
  // One report line: the formatted text (cut at 253 characters) and CR LF, in one WriteFile.
  // (Not checked as printf: the report passes DWORDs to %X, which are 32 bits here as well.)
  static void WriteReportLine(const char* format, ...);
  // The count in decimal with a comma between groups of three digits, in buffer (64 bytes).
  static char* FormatWithCommas(DWORD count, char* buffer);
  // Follows the saved frame pointers from framePointer; stores the return addresses,
  // innermost first, and stops after a zero saved frame pointer or at capacity.
  static int WalkFrameChain(DWORD* addresses, int capacity, DWORD framePointer);
  // Where the manual walk starts: Ebp when it lies above Esp and can be read; else (code without
  // frame pointers) the first frame record above Esp whose return address follows a call in a
  // listed module.
  static DWORD FrameChainStart(const CONTEXT& context);
  // Restores the previous filter, closes the report and ends the process with exitCode.
  static void TerminateAfterCrash(UINT exitCode);

 private:
  static void WriteReport(void* exceptionPointers);
  static void WriteHeader();
  static void WriteDescription(const EXCEPTION_RECORD& record);
  static void WriteException(const EXCEPTION_RECORD& record, const CONTEXT& context);
  static void WriteMemoryStatus();
  static void WriteModuleList();
  static void WriteModuleLine(const MODULEENTRY32& module);
  static void WriteImageHelpWalk(CONTEXT& context);
  static void WriteManualWalk(const CONTEXT& context);
};
