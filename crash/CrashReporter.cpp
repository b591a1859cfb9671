#include "crash/CrashReporter.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "crash/ReportFormat.h"
#include "imagehlp.h"

namespace {

// The image-help library's walk, by the type of its declaration.
using StackWalkRoutine = decltype(&StackWalk);

// The reporter's process-wide state, in static storage. Every member has a constant
// initialiser, so the state is set before any constructor runs: the reporter's own object is
// constructed during dynamic initialisation, in whatever order the translation units come.
struct ReporterState {
  char title[CrashReporter::kTitleSize] = "Crash Report";
  char fileName[CrashReporter::kFileNameSize] = "Crash.log";
  // Where the report goes: the file name in the executable's folder, found at installation.
  // Empty when that folder cannot be told: there is then no report rather than one elsewhere.
  char reportPath[CrashReporter::kLongPathSize + CrashReporter::kFileNameSize] = {};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  HANDLE reportFile = nullptr;
  HMODULE imageHelp = nullptr;
  StackWalkRoutine stackWalk = nullptr;
  PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess = nullptr;
  PGET_MODULE_BASE_ROUTINE getModuleBase = nullptr;
  CRITICAL_SECTION reportLock = {};
  // The executable's file status for the header, read at installation: the C run-time's
  // calls for it (_stat64, _ctime64) may allocate and take locks, which the filter may not.
  // Empty when the status could not be read.
  char executableSize[CrashReporter::kNumberSize] = {};
  char executableTime[CrashReporter::kNumberSize] = {};
  // Filled while a report is written (under the report lock): the modules' address ranges
  // that the manual walk checks return addresses against.
  DWORD moduleBases[CrashReporter::kMaxModules] = {};
  DWORD moduleSizes[CrashReporter::kMaxModules] = {};
  int moduleCount = 0;
};
ReporterState reporter;

// The stack the report of a stack overflow is written on: the faulting thread's own is all but
// used up, and the system leaves a filter only the few KiB below the guard page, less than its
// calls that write the report need. (Zero-initialised static storage: no room in the file.)
alignas(16) BYTE reportStack[CrashReporter::kReportStackSize];

// The farthest a frame pointer lies above the stack pointer of its frame, and how far above the
// stack pointer the manual walk looks for a frame record.
constexpr DWORD kFrameReach = 1024 * 1024;
constexpr DWORD kRecordSearchWords = 4096;

const char kAsterisks[] = "************************************************";
// The fixed part of a module line around the path and the size, for shortening long paths.
constexpr int kModuleLineFixed = 8 + 8 + 18 + 8;  // "Module: ", "  Size: ", base, digits
constexpr int kLineText = CrashReporter::kLineSize - 3;  // room before CR LF and the zero

void CopyCut(char* out, size_t size, const char* text) {
  size_t i = 0;
  for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
  out[i] = 0;
}

const char* DescriptionFormat(DWORD code) {
  switch (code) {
    case 0x80000002: return "Data type misalignment";
    case 0xC0000005: return "Access Violation: Attempt to %s data at 0x%08X";
    case 0xC0000006: return "Page fault: read error";
    case 0xC000001D: return "Illegal instruction";
    case 0xC000008C: return "Array bounds exceeded";
    case 0xC000008E: return "Float Division by zero";
    case 0xC0000091: return "Float overflow";
    case 0xC0000094: return "Integer Division by zero";
    case 0xC0000095: return "Integer overflow";
    case 0xC00000FD: return "Stack overflow";
    default: return nullptr;
  }
}

// A path too long for its line keeps its start and its end (the file name) around "...".
const char* ShortenedPath(const char* path, int budget, char* out, size_t outSize) {
  const int length = static_cast<int>(strlen(path));
  if (length <= budget || budget < 5) return path;
  const int head = (budget - 3) / 2, tail = budget - 3 - head;
  FormatReportTextWith(out, outSize, "%.*s...%s", head, path, path + length - tail);
  return out;
}

void LearnModuleRanges() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE) return;
  MODULEENTRY32 module;
  memset(&module, 0, sizeof module);
  module.dwSize = sizeof module;
  reporter.moduleCount = 0;
  for (BOOL more = Module32First(snapshot, &module);
       more && reporter.moduleCount < CrashReporter::kMaxModules;
       more = Module32Next(snapshot, &module)) {
    reporter.moduleBases[reporter.moduleCount] =
        static_cast<DWORD>(reinterpret_cast<uintptr_t>(module.modBaseAddr));
    reporter.moduleSizes[reporter.moduleCount++] = module.modBaseSize;
  }
  CloseHandle(snapshot);
}

bool InModule(DWORD address) {
  for (int i = 0; i < reporter.moduleCount; ++i) {
    if (address - reporter.moduleBases[i] < reporter.moduleSizes[i]) return true;
  }
  return false;
}

// Calls procedure(argument) with the stack pointer at the top of the report's own stack, and
// comes back to the caller's stack. (cdecl: the argument on the stack, esi kept by the callee.)
void CallOnReportStack(void (*procedure)(void*), void* argument) {
  BYTE* top = reportStack + sizeof reportStack;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "movl %%edi, %%esp\n\t"
      "subl $12, %%esp\n\t"  // the argument at a 16-byte boundary at the call (i386 ABI)
      "pushl %%ebx\n\t"
      "call *%%eax\n\t"
      "movl %%esi, %%esp"
      : "+a"(procedure)
      : "D"(top), "b"(argument)
      : "esi", "ecx", "edx", "memory", "cc");
}

// Reads memory that may not be mapped (the stack search probes words it knows nothing about):
// the system copies it and answers false where a page cannot be read, instead of a fault that
// would end the report.
bool ReadMemory(DWORD address, void* bytes, DWORD size) {
  SIZE_T copied = 0;
  return ReadProcessMemory(GetCurrentProcess(),
                           reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), bytes,
                           size, &copied) &&
         copied == size;
}

// A return address: inside a module, just after a direct or an indirect call.
bool IsReturnAddress(DWORD address) {
  BYTE code[8];
  if (!InModule(address) || !InModule(address - 8) || !ReadMemory(address - 8, code, 8))
    return false;
  if (code[8 - 5] == 0xE8) return true;  // call rel32
  static const int kIndirectCallLengths[] = {2, 3, 4, 6, 7};  // call r/m32: FF /2
  for (int length : kIndirectCallLengths) {
    if (code[8 - length] == 0xFF && ((code[9 - length] >> 3) & 7) == 2) return true;
  }
  return false;
}

// The header's file status of the running executable, read from its whole path.
void ReadExecutableStatus(const char* path) {
  struct _stat64 status;
  if (_stat64(path, &status) != 0) return;
  const char* time = _ctime64(&status.st_mtime);
  CopyCut(reporter.executableTime, sizeof reporter.executableTime, time ? time : "");
  CrashReporter::FormatWithCommas(static_cast<DWORD>(status.st_size), reporter.executableSize);
}

// The report's path: the file name in the folder of the executable, whatever the folder's
// depth (the buffer holds the longest path the system has), or the bare name when the
// executable's name holds no folder, as start-up then keeps the current directory. False,
// with no path, when the executable's name cannot be had whole: a cut name would name another
// folder, and another file for the header's status, which is then left out too.
bool ResolveReportPath() {
  char* path = reporter.reportPath;
  const DWORD size = CrashReporter::kLongPathSize;
  const DWORD length = GetModuleFileNameA(nullptr, path, size);
  if (length == 0 || length >= size) {
    path[0] = 0;
    return false;
  }
  ReadExecutableStatus(path);
  char* lastSeparator = strrchr(path, '\\');
  char* name = lastSeparator ? lastSeparator + 1 : path;
  CopyCut(name, sizeof reporter.reportPath - (name - path), reporter.fileName);
  return true;
}

// A C++ exception that no handler takes (or any other call of std::terminate) is handed to the
// filter on the thread that threw it, as the noncontinuable exception of code 0xE06D7363 that
// a C++ exception left uncaught is to the system; the throw site's frames are still on the
// stack, so the report walks from there.
constexpr DWORD kUncaughtCxxException = 0xE06D7363;

[[noreturn]] void RaiseUncaughtCxxException() {
  RaiseException(kUncaughtCxxException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();  // not reached: a noncontinuable exception never comes back
}

// An entry point of the image-help library as its own type (void (*)() converts to any).
template <class Routine>
Routine LookUp(HMODULE library, const char* name) {
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace

CrashReporter::CrashReporter(const char* title, const char* fileName) {
  CopyCut(reporter.title, sizeof reporter.title, title);
  CopyCut(reporter.fileName, sizeof reporter.fileName, fileName);
  reporter.reportFile = INVALID_HANDLE_VALUE;
  // Resolved now, before start-up enters the launcher's folder: an old report of that name
  // in the folder the player started from is not the launcher's.
  if (ResolveReportPath()) DeleteFileA(reporter.reportPath);
  reporter.previousFilter = SetUnhandledExceptionFilter(CrashFilter);
  std::set_terminate(RaiseUncaughtCxxException);
  InitializeCriticalSection(&reporter.reportLock);
  reporter.imageHelp = LoadLibraryA("IMAGEHLP.DLL");
  if (!reporter.imageHelp) return;
  reporter.stackWalk = LookUp<StackWalkRoutine>(reporter.imageHelp, "StackWalk");
  reporter.functionTableAccess =
      LookUp<PFUNCTION_TABLE_ACCESS_ROUTINE>(reporter.imageHelp, "SymFunctionTableAccess");
  reporter.getModuleBase =
      LookUp<PGET_MODULE_BASE_ROUTINE>(reporter.imageHelp, "SymGetModuleBase");
}

LONG WINAPI CrashReporter::CrashFilter(EXCEPTION_POINTERS* pointers) {
  // Never released: the thread that holds it ends the process, so a second crashing thread
  // waits here for good and writes nothing.
  EnterCriticalSection(&reporter.reportLock);
  // Nothing in the report reads memory that may be unmapped other than through
  // ReadProcessMemory and the image-help library, which fail instead of faulting. A fault
  // while writing all the same ends the process by the system with that fault's code; the
  // lines written up to there stay in the file, each written on its own.
  // After a stack overflow the report is written on a stack of its own. Only then: the system
  // accepts its exception-handler records only on the thread's own stack, and its calls may
  // catch exceptions of their own inside.
  if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    CallOnReportStack(&CrashReporter::WriteReport, pointers);
  else
    WriteReport(pointers);
  TerminateAfterCrash(pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void CrashReporter::WriteReport(void* exceptionPointers) {
  auto* pointers = static_cast<EXCEPTION_POINTERS*>(exceptionPointers);
  if (!reporter.reportPath[0]) return;
  reporter.reportFile = CreateFileA(reporter.reportPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reporter.reportFile == INVALID_HANDLE_VALUE) return;
  WriteHeader();
  WriteDescription(*pointers->ExceptionRecord);
  WriteException(*pointers->ExceptionRecord, *pointers->ContextRecord);
  WriteMemoryStatus();
  WriteModuleList();
  if (reporter.stackWalk && reporter.functionTableAccess && reporter.getModuleBase)
    WriteImageHelpWalk(*pointers->ContextRecord);
  else
    WriteManualWalk(*pointers->ContextRecord);
}

void CrashReporter::WriteReportLine(const char* format, ...) {
  char line[kLineSize];
  va_list arguments;
  va_start(arguments, format);
  size_t length = FormatReportText(line, kLineText + 1, format, arguments);
  va_end(arguments);
  line[length++] = '\r';
  line[length++] = '\n';
  line[length] = 0;
  DWORD written = 0;
  WriteFile(reporter.reportFile, line, static_cast<DWORD>(length), &written, nullptr);
}

char* CrashReporter::FormatWithCommas(DWORD count, char* buffer) {
  memset(buffer, 0, kNumberSize);
  char digits[10];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  char* out = buffer;
  for (int i = length - 1; i >= 0; --i) {
    *out++ = digits[i];
    if (i > 0 && i % 3 == 0) *out++ = ',';
  }
  return buffer;
}

// An unreadable frame ends the chain: the addresses found up to there are still written.
int CrashReporter::WalkFrameChain(DWORD* addresses, int capacity, DWORD framePointer) {
  int count = 0;
  DWORD frame[2];
  while (count < capacity && ReadMemory(framePointer, frame, sizeof frame)) {
    addresses[count++] = frame[1];
    framePointer = frame[0];
    if (framePointer == 0) break;
  }
  return count;
}

namespace {

// A frame record at: a saved frame pointer that climbs the stack, then a return address.
bool IsFrameRecord(DWORD at, DWORD& next) {
  DWORD words[2];
  if (!ReadMemory(at, words, sizeof words)) return false;
  next = words[0];
  return next > at && next - at <= kFrameReach && IsReturnAddress(words[1]);
}

}  // namespace

// A thread stopped in code built without frame pointers (a system call's entry, the C
// library's functions) may hold anything in Ebp. The chain then starts at the first frame
// record above the stack pointer whose caller's frame is a record too (a register pushed beside
// a return address is seldom followed by a second such pair).
DWORD CrashReporter::FrameChainStart(const CONTEXT& context) {
  DWORD frame[2];
  if (context.Ebp >= context.Esp && context.Ebp - context.Esp <= kFrameReach &&
      ReadMemory(context.Ebp, frame, sizeof frame))
    return context.Ebp;
  LearnModuleRanges();
  DWORD at = context.Esp & ~3u;
  for (DWORD i = 0; i < kRecordSearchWords; ++i, at += 4) {
    DWORD next, beyond;
    if (IsFrameRecord(at, next) && IsFrameRecord(next, beyond)) return at;
  }
  return context.Ebp;
}

void CrashReporter::TerminateAfterCrash(UINT exitCode) {
  SetUnhandledExceptionFilter(reporter.previousFilter);
  if (reporter.reportFile != INVALID_HANDLE_VALUE) {
    CloseHandle(reporter.reportFile);
    reporter.reportFile = INVALID_HANDLE_VALUE;
  }
  // The image-help library stays loaded: unloading it here would take the loader's lock and
  // run its destructors in signal context, and the process ends at once anyway.
  TerminateProcess(GetCurrentProcess(), exitCode);
}

void CrashReporter::WriteHeader() {
  WriteReportLine("%s", kAsterisks);
  WriteReportLine("**");
  WriteReportLine("**  Crash Report for: %s ", reporter.title);
  SYSTEMTIME now;
  GetLocalTime(&now);
  WriteReportLine("**  Date:             %02d/%02d/%d %02d:%02d:%02d", now.wMonth, now.wDay,
                  now.wYear, now.wHour, now.wMinute, now.wSecond);
  if (reporter.executableSize[0]) {
    WriteReportLine("**  Executable Size:  %s", reporter.executableSize);
    WriteReportLine("**  Executable Time:  %s**", reporter.executableTime);
  }
  WriteReportLine("%s", kAsterisks);
}

void CrashReporter::WriteDescription(const EXCEPTION_RECORD& record) {
  WriteReportLine("\r\n-- DESCRIPTION --\r\n");
  const DWORD code = record.ExceptionCode;
  if (code == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
    WriteReportLine(DescriptionFormat(code), record.ExceptionInformation[0] ? "write" : "read",
                    record.ExceptionInformation[1]);
  else if (code == EXCEPTION_ACCESS_VIOLATION)  // no access named (a signal from outside)
    WriteReportLine("Access Violation: no faulting address");
  else if (const char* text = DescriptionFormat(code))
    WriteReportLine("%s", text);
  else
    WriteReportLine("Exception error 0x%08X", code);
  const DWORD thread = GetCurrentThreadId();
  WriteReportLine("Error occured in thread: 0x%08X (%d)", thread, static_cast<int>(thread));
}

void CrashReporter::WriteException(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  WriteReportLine("\r\n-- EXCEPTION --\r\n");
  WriteReportLine("Exception at:         0x%08X",
                  static_cast<DWORD>(reinterpret_cast<uintptr_t>(record.ExceptionAddress)));
  WriteReportLine("Integer Registers:    EDI=%08X    ESI=%08X    EAX=%08X    EBX   =%08X    "
                  "ECX  =%08X   EDX  =%08X",
                  context.Edi, context.Esi, context.Eax, context.Ebx, context.Ecx, context.Edx);
  WriteReportLine("Control Registers:    EBP=%08X    EIP=%08X    ESP=%08X    EFlags=%08X    "
                  "SegCS=%08X   SegSS=%08X",
                  context.Ebp, context.Eip, context.Esp, context.EFlags, context.SegCs,
                  context.SegSs);
}

void CrashReporter::WriteMemoryStatus() {
  MEMORYSTATUS status;
  memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  char load[kNumberSize], totalPhys[kNumberSize], availPhys[kNumberSize];
  char totalVirtual[kNumberSize], availVirtual[kNumberSize];
  WriteReportLine("\r\n-- MEMORY STATUS --\r\n");
  WriteReportLine("Load          = %15s  Total Physical    = %15s  Available Physical = %15s",
                  FormatWithCommas(status.dwMemoryLoad, load),
                  FormatWithCommas(status.dwTotalPhys, totalPhys),
                  FormatWithCommas(status.dwAvailPhys, availPhys));
  WriteReportLine("Total Virtual = %15s  Available Virtual = %15s",
                  FormatWithCommas(status.dwTotalVirtual, totalVirtual),
                  FormatWithCommas(status.dwAvailVirtual, availVirtual));
}

void CrashReporter::WriteModuleList() {
  WriteReportLine("\r\n-- MODULES LIST --\r\n");
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE) return;
  MODULEENTRY32 module;
  memset(&module, 0, sizeof module);
  module.dwSize = sizeof module;
  for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module))
    WriteModuleLine(module);
  CloseHandle(snapshot);
}

void CrashReporter::WriteModuleLine(const MODULEENTRY32& module) {
  char size[kNumberSize];
  FormatWithCommas(module.modBaseSize, size);
  const int sizeWidth = static_cast<int>(strlen(size)) > 10 ? static_cast<int>(strlen(size)) : 10;
  char shortened[kLineSize];
  const char* path = ShortenedPath(module.szExePath, kLineText - kModuleLineFixed - sizeWidth,
                                   shortened, sizeof shortened);
  WriteReportLine("Module: %-48s  Size: %10s   Base Adress: 0x%08X", path, size,
                  static_cast<DWORD>(reinterpret_cast<uintptr_t>(module.modBaseAddr)));
}

void CrashReporter::WriteImageHelpWalk(CONTEXT& context) {
  WriteReportLine("\r\n-- STACK WALK 32--\r\n");
  STACKFRAME frame;
  memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = context.Eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context.Ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context.Esp;
  frame.AddrStack.Mode = AddrModeFlat;
  while (reporter.stackWalk(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(),
                            &frame, &context, nullptr, reporter.functionTableAccess,
                            reporter.getModuleBase, nullptr)) {
    WriteReportLine("Address: 0x%08X   Return : 0x%08X   Frame : 0x%08X   Stack : 0x%08X",
                    frame.AddrPC.Offset, frame.AddrReturn.Offset, frame.AddrFrame.Offset,
                    frame.AddrStack.Offset);
  }
}

void CrashReporter::WriteManualWalk(const CONTEXT& context) {
  WriteReportLine("\r\n-- STACK WALK MANUAL--\r\n");
  DWORD addresses[kManualWalkDepth];
  memset(addresses, 0, sizeof addresses);
  const int count = WalkFrameChain(addresses, kManualWalkDepth, FrameChainStart(context));
  for (int i = 0; i < count; ++i) WriteReportLine("Address: 0x%08X", addresses[i]);
}
