// A program that installs the crash reporter as the launcher does (a static object) and then
// crashes in the way its command line names. The report goes to "ChildCrash.log" in the
// current directory; "MainThread.txt" receives the main thread's id in decimal first.
#include <cstring>
#include <stdexcept>
#include <string>

#include "crash/CrashReporter.h"

static CrashReporter reporter("Crash Child", "ChildCrash.log");

// Each crash site is a function of its own with a frame of its own (the compiler sets up no
// frame in a leaf function unless its frame address is used), so the walk starts there.
#define CRASH_SITE __attribute__((noinline))
#define KEEP_FRAME() asm volatile("" : : "r"(__builtin_frame_address(0)))

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;

CRASH_SITE void WriteAtZero() {
  KEEP_FRAME();
  *nowhere = 1;
}

CRASH_SITE void ReadAtSixteen() {
  KEEP_FRAME();
  volatile int value = *reinterpret_cast<volatile int*>(reinterpret_cast<char*>(nowhere) + 0x10);
  (void)value;
}

CRASH_SITE void IllegalInstruction() {
  KEEP_FRAME();
  asm volatile("ud2");
}

CRASH_SITE void DivideByZero() {
  KEEP_FRAME();
  volatile int value = 7 / zero;
  (void)value;
}

// A fault inside a library's code, which keeps no frame pointer of its own: the C library's.
CRASH_SITE void FaultInLibrary() {
  KEEP_FRAME();
  size_t (*volatile length)(const char*) = strlen;
  length(reinterpret_cast<const char*>(nowhere) + 0x10);
}

CRASH_SITE void RaiseOwnException() { RaiseException(0xE0C0FFEE, 0, 0, nullptr); }

CRASH_SITE int Recurse(int depth) {
  volatile char frame[1024];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return depth < 0 ? 0 : Recurse(depth + 1) + frame[0];  // depth never wraps: the stack ends first
}

CRASH_SITE void OverflowTheStack() { Recurse(0); }

// A decoder's failure that nothing catches.
CRASH_SITE void ThrowUncaught() {
  KEEP_FRAME();
  std::string text;
  text.reserve(text.max_size() + 1);  // throws std::length_error
}

HANDLE startSignal;
void (*threadCrash)() = WriteAtZero;

unsigned __stdcall CrashOnSignal(void*) {
  WaitForSingleObject(startSignal, INFINITE);
  threadCrash();
  return 0;
}

void CrashOnThreads(int count, void (*crash)() = WriteAtZero) {
  threadCrash = crash;
  startSignal = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[2];
  for (int i = 0; i < count; ++i)
    threads[i] = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, CrashOnSignal, nullptr, 0, nullptr));
  SetEvent(startSignal);
  for (int i = 0; i < count; ++i) WaitForSingleObject(threads[i], INFINITE);
}

void WriteMainThreadId() {
  char text[16];
  int length = 0;
  char reversed[16];
  for (DWORD id = GetCurrentThreadId(); id != 0 || length == 0; id /= 10)
    reversed[length++] = static_cast<char>('0' + id % 10);
  for (int i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
  HANDLE file = CreateFileA("MainThread.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text, length, &written, nullptr);
  CloseHandle(file);
}

struct Scenario {
  const char* name;
  void (*crash)();
};

const Scenario scenarios[] = {
    {"write", WriteAtZero},
    {"read", ReadAtSixteen},
    {"illegal", IllegalInstruction},
    {"divide", DivideByZero},
    {"library", FaultInLibrary},
    {"raise", RaiseOwnException},
    {"overflow", OverflowTheStack},
    {"thread", [] { CrashOnThreads(1); }},
    {"two-threads", [] { CrashOnThreads(2); }},
    {"throw", ThrowUncaught},
    {"throw-thread", [] { CrashOnThreads(1, ThrowUncaught); }},
    {"terminate", [] { std::terminate(); }},
    {"none", [] {}},
};

}  // namespace

// The scenario is the last word of the command line.
int main() {
  const char* commandLine = GetCommandLineA();
  const char* lastSpace = strrchr(commandLine, ' ');
  if (!lastSpace) return 2;
  WriteMainThreadId();
  for (const Scenario& scenario : scenarios) {
    if (strcmp(lastSpace + 1, scenario.name) != 0) continue;
    scenario.crash();
    return 0;
  }
  return 3;
}
