// Exceptions over signals, module snapshots and the memory status.
// win32.h first: the system's <sys/stat.h>, which GoogleTest includes, defines st_atime and
// its kin as macros.
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/auxv.h>
#include <unistd.h>

#include "../kernel/exceptions.h"
#include "../kernel/memory_status.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The Windows layouts, which callers and the report rely on.

TEST(ExceptionLayout, StructuresHaveTheWindowsSizesAndOffsets) {
  struct Case { size_t actual, expected; const char* what; };
  // These are the 32-bit layouts, and the figures add up: FloatSave follows seven DWORDs (7 * 4 =
  // 28), its 112 bytes end at SegGs (140), and 512 bytes of ExtendedRegisters after 204 give 716.
  // EXCEPTION_RECORD is 20 + 15 * 4 = 80, and MODULEENTRY32 is 288 plus a path of 260 characters,
  // 548.
  const Case cases[] = {
      {sizeof(CONTEXT), 716, "sizeof CONTEXT"},
      {offsetof(CONTEXT, FloatSave), 28, "FloatSave"},
      {offsetof(CONTEXT, SegGs), 140, "SegGs"},
      {offsetof(CONTEXT, Edi), 156, "Edi"},
      {offsetof(CONTEXT, Ebp), 180, "Ebp"},
      {offsetof(CONTEXT, Eip), 184, "Eip"},
      {offsetof(CONTEXT, Esp), 196, "Esp"},
      {offsetof(CONTEXT, ExtendedRegisters), 204, "ExtendedRegisters"},
      {sizeof(EXCEPTION_RECORD), 80, "sizeof EXCEPTION_RECORD"},
      {offsetof(EXCEPTION_RECORD, ExceptionInformation), 20, "ExceptionInformation"},
      {sizeof(MODULEENTRY32), 548, "sizeof MODULEENTRY32"},
      {offsetof(MODULEENTRY32, szModule), 32, "szModule"},
      {offsetof(MODULEENTRY32, szExePath), 288, "szExePath"},
      {sizeof(MEMORYSTATUS), 32, "sizeof MEMORYSTATUS"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// ---------------------------------------------------------------------------------------------
// Faults reach the filter with the record filled from the machine context. The filter keeps a
// copy and resumes at a landing function (through EXCEPTION_CONTINUE_EXECUTION and a changed
// Eip), which jumps back into the test.

sigjmp_buf landingJump;
EXCEPTION_RECORD seenRecord;
CONTEXT seenContext;
int filterCalls;

// Reached through a changed Eip and not by a call, so there is no return address to go back to and
// it has to leave by the jump.
[[noreturn]] void Landing() { siglongjmp(landingJump, 1); }

// The copies are taken before Eip is changed, so seenContext still holds the place of the fault.
// With Eip left as it was, continuing would run the faulting instruction again and fault once
// more.
LONG WINAPI RecordingFilter(EXCEPTION_POINTERS* pointers) {
  ++filterCalls;
  seenRecord = *pointers->ExceptionRecord;
  seenContext = *pointers->ContextRecord;
  pointers->ContextRecord->Eip = reinterpret_cast<uintptr_t>(&Landing);
  return EXCEPTION_CONTINUE_EXECUTION;
}

volatile int zero = 0;
// The pointer itself is volatile, not only what it points to: it is loaded at run time, so the
// compiler cannot assume it is null and rework the access.
volatile int* volatile nullPointer = nullptr;

void WriteAtZero() { *nullPointer = 1; }
void ReadAtSixteen() {
  volatile int value = *reinterpret_cast<volatile int*>(reinterpret_cast<uintptr_t>(nullPointer) + 0x10);
  (void)value;
}
void IllegalInstruction() { asm volatile("ud2"); }
void DivideByZero() {
  volatile int value = 7 / zero;
  (void)value;
}

struct FaultCase {
  const char* name;
  void (*fault)();
  DWORD code;
  DWORD parameters;
  // kind is compared with ExceptionInformation[0], 1 for a write and 0 for a read, and address
  // with ExceptionInformation[1].
  ULONG_PTR kind, address;  // access violations only
};

// A test starts with RecordingFilter installed and no calls counted, and the filter found before
// it is put back at the end. Tests may therefore install filters of their own without undoing
// them.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filterCalls = 0;
    previous = SetUnhandledExceptionFilter(RecordingFilter);
  }
  void TearDown() override { SetUnhandledExceptionFilter(previous); }
  // Runs fault and reports whether the filter was reached.
  bool Provoke(void (*fault)()) {
    // The first pass gives 0 and runs the fault; Landing's jump comes back here a second time with
    // 1. The second argument saves the signal mask, so the jump also restores the mask from before
    // the fault. The buffer is valid only while this call is active, so the fault has to run
    // inside it.
    if (sigsetjmp(landingJump, 1) == 0) {
      fault();
      return false;
    }
    return true;
  }
  LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

TEST_F(FilterTest, ProcessorFaultsArriveWithTheirCodeAndAccessWords) {
  const FaultCase cases[] = {
      {"write at 0", WriteAtZero, EXCEPTION_ACCESS_VIOLATION, 2, 1, 0},
      {"read at 0x10", ReadAtSixteen, EXCEPTION_ACCESS_VIOLATION, 2, 0, 0x10},
      {"ud2", IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0, 0},
      {"7 / 0", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // If the filter were not reached, seenRecord would still hold the case before, so the test
    // stops here instead of checking old values.
    ASSERT_TRUE(Provoke(c.fault));
    EXPECT_EQ(seenRecord.ExceptionCode, c.code);
    EXPECT_EQ(seenRecord.NumberParameters, c.parameters);
    if (c.parameters == 2) {
      EXPECT_EQ(seenRecord.ExceptionInformation[0], c.kind);
      EXPECT_EQ(seenRecord.ExceptionInformation[1], c.address);
    }
    // The faulting instruction lies in the faulting function, and the context agrees.
    const uintptr_t at = reinterpret_cast<uintptr_t>(seenRecord.ExceptionAddress);
    const uintptr_t start = reinterpret_cast<uintptr_t>(c.fault);
    EXPECT_GE(at, start);
    EXPECT_LT(at, start + 256);
    EXPECT_EQ(seenContext.Eip, at);
    EXPECT_NE(seenContext.Esp, 0u);
    EXPECT_NE(seenContext.SegCs, 0u);
    EXPECT_EQ(seenContext.ContextFlags & CONTEXT_FULL, CONTEXT_FULL);
  }
  // One call for each of the four cases; a fault that was run again would raise the count.
  EXPECT_EQ(filterCalls, 4);
}

TEST_F(FilterTest, FaultOnAnotherThreadRunsTheFilterThere) {
  // Static, because the member functions of a local class cannot use the automatic variables of
  // the function around it.
  static DWORD faultingThread;
  static DWORD seenThread;
  struct Worker {
    static LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
      seenThread = GetCurrentThreadId();
      // Land runs on the thread that faulted, as it must: siglongjmp may only return to a
      // sigsetjmp made on the same thread.
      pointers->ContextRecord->Eip = reinterpret_cast<uintptr_t>(&Worker::Land);
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    static sigjmp_buf& Jump() {
      static sigjmp_buf jump;
      return jump;
    }
    [[noreturn]] static void Land() { siglongjmp(Jump(), 1); }
    static unsigned __stdcall Run(void*) {
      faultingThread = GetCurrentThreadId();
      // After Land's jump sigsetjmp gives 1, so the write is skipped and the thread ends in the
      // ordinary way.
      if (sigsetjmp(Jump(), 1) == 0) WriteAtZero();
      return 0;
    }
  };
  SetUnhandledExceptionFilter(Worker::Filter);
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Worker::Run, nullptr, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_NE(seenThread, GetCurrentThreadId());
  EXPECT_EQ(seenThread, faultingThread);
}

TEST_F(FilterTest, RaiseExceptionPassesCodeFlagsAndAtMostFifteenWords) {
  // Holds 100 to 119, five words more than the 15 that ExceptionInformation has room for. A count
  // of 20 has to be cut to 15, so the last word kept is 114.
  ULONG_PTR words[20];
  for (int i = 0; i < 20; ++i) words[i] = 100 + i;
  struct Case { DWORD count; DWORD kept; };
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{15, 15}, Case{20, 15}}) {
    SCOPED_TRACE(c.count);
    // CONTINUE_EXECUTION after a software exception comes back from RaiseException.
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* p) WINAPI -> LONG {
      // Only variables at namespace scope are used, so the lambda captures nothing and converts to
      // a plain function pointer. Eip is left alone here, unlike in RecordingFilter.
      seenRecord = *p->ExceptionRecord;
      seenContext = *p->ContextRecord;
      return EXCEPTION_CONTINUE_EXECUTION;
    });
    RaiseException(0xE0001234, 0, c.count, words);
    EXPECT_EQ(seenRecord.ExceptionCode, 0xE0001234u);
    EXPECT_EQ(seenRecord.ExceptionFlags, 0u);
    ASSERT_EQ(seenRecord.NumberParameters, c.kept);
    for (DWORD i = 0; i < c.kept; ++i) EXPECT_EQ(seenRecord.ExceptionInformation[i], 100 + i);
    EXPECT_EQ(seenContext.Eip, reinterpret_cast<uintptr_t>(seenRecord.ExceptionAddress));
    // The context describes the caller of RaiseException, so its Ebp is the frame of this test and
    // not one inside RaiseException.
    EXPECT_EQ(seenContext.Ebp, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  }
}

// What a filter's own calls see: they take paths that need neither the heap nor the handle
// table (its thread may have been stopped inside either), with the results of the usual ones.
struct FilterCalls {
  char path[256];
  HANDLE file;
  DWORD createError, written;
  BOOL wrote, closed, closedAgain;
  SYSTEMTIME time;
};
// A filter receives nothing but the exception pointers, so the test passes it the path and gets
// its results back through this variable.
FilterCalls filterCallsSeen;

LONG WINAPI WritingFilter(EXCEPTION_POINTERS*) {
  FilterCalls& seen = filterCallsSeen;
  seen.file = CreateFileA(seen.path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  seen.createError = GetLastError();
  seen.wrote = WriteFile(seen.file, "report\r\n", 8, &seen.written, nullptr);
  seen.closed = CloseHandle(seen.file);
  // The second close has to fail, which shows that the first one really gave the handle up.
  seen.closedAgain = CloseHandle(seen.file);
  GetLocalTime(&seen.time);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Year to second, comparable as one number.
unsigned long long Stamp(const SYSTEMTIME& t) {
  // Each factor is larger than the greatest value of the part it makes room for (12 months, 31
  // days, 23 hours), so a later date gives a larger number: up to the day, 31 January is (13y + 1)
  // * 32 + 31 and 1 February is (13y + 2) * 32 + 1, which is 2 more. Starting with 13ull keeps the
  // arithmetic 64 bits wide.
  return ((((t.wYear * 13ull + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

TEST_F(FilterTest, AFiltersFileAndLocalTimeAreTheOnesOutside) {
  FilterCalls& seen = filterCallsSeen;
  snprintf(seen.path, sizeof seen.path, "%s/zrt_filter_file_%u.log",
           testing::TempDir().c_str(), static_cast<unsigned>(getpid()));
  FILE* old = fopen(seen.path, "w");
  ASSERT_NE(old, nullptr);
  // These 26 characters are longer than the 8 the filter writes, so a file that was not emptied
  // first would read back too long.
  fputs("an older and longer report", old);
  fclose(old);
  SetUnhandledExceptionFilter(WritingFilter);
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  RaiseException(0xE0001234, 0, 0, nullptr);
  GetLocalTime(&after);
  ASSERT_NE(seen.file, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS sets this code when it succeeds on an existing file, so it is no failure here.
  EXPECT_EQ(seen.createError, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(seen.wrote);
  EXPECT_EQ(seen.written, 8u);
  EXPECT_TRUE(seen.closed);
  EXPECT_FALSE(seen.closedAgain);
  char text[64] = {};
  FILE* in = fopen(seen.path, "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(fread(text, 1, sizeof text, in), 8u) << "replaced, not appended to";
  fclose(in);
  unlink(seen.path);
  EXPECT_STREQ(text, "report\r\n");
  EXPECT_LE(Stamp(before), Stamp(seen.time));
  EXPECT_LE(Stamp(seen.time), Stamp(after));
  // The weekday is compared only when no midnight fell between the two readings.
  if (before.wDay == after.wDay) {
    EXPECT_EQ(seen.time.wDayOfWeek, before.wDayOfWeek);
  }
}

// ---------------------------------------------------------------------------------------------
// How a process ends when its filter does not end it.

DWORD ExitCodeOfFilterChild(const char* mode) {
  const std::string program = std::string(ZRT_TEST_BIN_DIR) + "/child_exception_filter";
  std::string commandLine = std::string("child_exception_filter ") + mode;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA takes the command line as a writable buffer, so it gets the string's own
  // storage and not c_str().
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessA: " << GetLastError();
    return 0;
  }
  // The wait has to be longer than the deadline that ends the child in the hang case.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// These endings take the whole process with them, so they are played out in a child and judged by
// its exit code.
TEST(UnhandledException, TheProcessEndsWithTheExceptionCodeWhateverTheFilterDoes) {
  struct Case { const char* mode; DWORD code; };
  const Case cases[] = {
      {"search", EXCEPTION_ILLEGAL_INSTRUCTION},  // the filter declines
      {"nested", EXCEPTION_ACCESS_VIOLATION},     // the filter faults: ends by the signal
      {"hang", EXCEPTION_ACCESS_VIOLATION},       // the filter never returns: the deadline
  };
  for (const Case& c : cases) EXPECT_EQ(ExitCodeOfFilterChild(c.mode), c.code) << c.mode;
}

// ---------------------------------------------------------------------------------------------
// The guard.

struct GuardCase {
  const char* name;
  void (*procedure)(void*);
  BOOL returned;
  DWORD code;
};

TEST(TryExcept, AbandonsTheProcedureAtAFaultAndGivesItsCode) {
  const GuardCase cases[] = {
      {"returns", [](void*) {}, TRUE, 0},
      {"write at 0", [](void*) { WriteAtZero(); }, FALSE, EXCEPTION_ACCESS_VIOLATION},
      {"ud2", [](void*) { IllegalInstruction(); }, FALSE, EXCEPTION_ILLEGAL_INSTRUCTION},
      {"raise", [](void*) { RaiseException(0xE0000042, 0, 0, nullptr); }, FALSE, 0xE0000042},
      {"nested guard caught inside",
       [](void*) { ZrtTryExcept([](void*) { WriteAtZero(); }, nullptr, nullptr); }, TRUE, 0},
  };
  // Installed to show that it stays unused. In the nested case the inner guard, given no place for
  // the code, takes the fault itself, so the outer one sees a procedure that simply returned: TRUE
  // and 0.
  SetUnhandledExceptionFilter(RecordingFilter);
  filterCalls = 0;
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD code = 0;
    EXPECT_EQ(ZrtTryExcept(c.procedure, nullptr, &code), c.returned);
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(filterCalls, 0) << "a guard takes the exception before the filter";
  // A plain TEST has no fixture to put a filter back; null returns to the default handling.
  SetUnhandledExceptionFilter(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Module snapshots.

std::string OwnExecutable() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, hence the byte kept free above. On failure it gives -1, and
  // the path becomes an empty string.
  path[length > 0 ? length : 0] = 0;
  std::string windows(path);
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

struct SnapshotEntry {
  std::string path, name;
  uintptr_t base;
  DWORD size;
};

std::vector<SnapshotEntry> TakeSnapshot() {
  std::vector<SnapshotEntry> entries;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  MODULEENTRY32 entry;
  // Module32First refuses an entry whose stated size is too short, so the size has to be set
  // before the first call.
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
    entries.push_back({entry.szExePath, entry.szModule,
                       reinterpret_cast<uintptr_t>(entry.modBaseAddr), entry.modBaseSize});
  // Tells a list read to its end from one broken off by an error. It is read before CloseHandle
  // can change it.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(CloseHandle(snapshot));
  return entries;
}

// The end is exclusive: base 0x1000 and size 0x1000 cover 0x1000 to 0x1FFF, but not 0x2000.
bool Covers(const SnapshotEntry& module, const void* address) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  return a >= module.base && a < module.base + module.size;
}

TEST(ModuleSnapshot, ListsTheExecutableFirstAndEveryLibraryWithItsCode) {
  const std::vector<SnapshotEntry> modules = TakeSnapshot();
  ASSERT_GE(modules.size(), 3u);
  EXPECT_EQ(modules[0].path, OwnExecutable());
  EXPECT_TRUE(Covers(modules[0], reinterpret_cast<const void*>(&TakeSnapshot)));
  const SnapshotEntry* libc = nullptr;
  for (const SnapshotEntry& m : modules)
    if (m.name == "libc.so.6") libc = &m;
  ASSERT_NE(libc, nullptr);
  EXPECT_TRUE(Covers(*libc, reinterpret_cast<const void*>(&strlen)));
  EXPECT_EQ(libc->path.substr(libc->path.size() - 10), "\\libc.so.6");
  for (size_t i = 1; i < modules.size(); ++i) EXPECT_NE(modules[i].path, modules[0].path);
}

TEST(ModuleSnapshot, ListsTheKernelsSystemCallEntryUnderItsOwnName) {
  const std::vector<SnapshotEntry> modules = TakeSnapshot();
  const void* entry = reinterpret_cast<const void*>(getauxval(AT_SYSINFO));
  ASSERT_NE(entry, nullptr);
  // The module is looked up by address and not by name, so that its name can be checked
  // afterwards.
  const auto vdso = std::find_if(modules.begin(), modules.end(), [&](const SnapshotEntry& m) {
    return Covers(m, entry);
  });
  ASSERT_NE(vdso, modules.end()) << "a thread in a system call runs in a listed module";
  EXPECT_EQ(vdso->name, "linux-gate.so.1");
  EXPECT_EQ(vdso->path, "linux-gate.so.1");
}

TEST(ModuleSnapshot, RejectsShortEntriesAndReusesClosedSlots) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  MODULEENTRY32 entry;
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(Module32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  EXPECT_TRUE(CloseHandle(snapshot));
  EXPECT_FALSE(Module32First(snapshot, &entry)) << "a closed snapshot is gone";
  // The entry still has the short size, so this code also shows that the handle is checked before
  // the size.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Far more snapshots than the pool holds, one at a time: closing frees the slot.
  for (int i = 0; i < 20; ++i) {
    HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << i;
    ASSERT_TRUE(CloseHandle(h));
  }
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// ---------------------------------------------------------------------------------------------
// Memory status.

TEST(MemoryStatus, FiguresSaturateAtFourGibibytes) {
  constexpr uint64_t GiB = 1ull << 30;
  struct Case {
    zrt::MemoryFigures figures;
    DWORD load;
    SIZE_T totalPhys, availPhys, totalVirtual, availVirtual;
  };
  // The load is the used share in whole percent: (16 - 12) / 16 gives 25, and one byte used of 4
  // GiB rounds down to 0. 4 GiB is 0x100000000 and is capped at 0xFFFFFFFF, while 4 GiB - 1 is
  // that value exactly. A total of 0 has to give a load of 0 and not a division by zero.
  const Case cases[] = {
      {{2 * GiB, 1 * GiB, 0, 0, 3 * GiB, 2 * GiB}, 50, 0x80000000u, 0x40000000u, 0xC0000000u,
       0x80000000u},
      {{16 * GiB, 12 * GiB, 0, 0, 4 * GiB - 0x12000, GiB}, 25, 0xFFFFFFFFu, 0xFFFFFFFFu,
       0xFFFEE000u, 0x40000000u},
      {{4 * GiB, 4 * GiB - 1, 0, 0, 0, 0}, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0},
      {{0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MEMORYSTATUS status = {};
    zrt::FillMemoryStatus(c.figures, &status);
    EXPECT_EQ(status.dwMemoryLoad, c.load);
    EXPECT_EQ(status.dwTotalPhys, c.totalPhys);
    EXPECT_EQ(status.dwAvailPhys, c.availPhys);
    EXPECT_EQ(status.dwTotalVirtual, c.totalVirtual);
    EXPECT_EQ(status.dwAvailVirtual, c.availVirtual);
  }
}

TEST(MemoryStatus, ReportsThisProcessAndMachine) {
  MEMORYSTATUS status = {};
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, 32u);
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  // This is 3 GiB less 64 KiB (0xC0000000 - 0x10000), a lower bound for the address space of a
  // 32-bit process.
  EXPECT_GE(status.dwTotalVirtual, 0xBFFF0000u);
  EXPECT_LT(status.dwAvailVirtual, status.dwTotalVirtual) << "this process maps something";
}

}  // namespace
