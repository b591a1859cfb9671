// probe.exe: a small Windows program that shows what the Wine harness passes through.
//
//   probe.exe               creates a named event, opens it by name, prints the steps of
//                           GetTickCount, and ends with the exit code 0x00DEAD00
//   probe.exe exit <hex>    ends with the given exit code
//   probe.exe args <a>...   prints each argument on a line of its own, between [ and ]
//   probe.exe crash         writes through a null pointer, with no handler of its own
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kProbeExitCode = 0x00DEAD00;
constexpr DWORD kFailed = 1;

// A second handle opened by name must reach the event the first one created.
bool NamedEventIsShared() {
  const char* name = "ZrtWineProbeEvent";
  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, name);
  if (!created || GetLastError() == ERROR_ALREADY_EXISTS) return false;
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  bool shared = opened && SetEvent(opened) && WaitForSingleObject(created, 0) == WAIT_OBJECT_0;
  if (opened) CloseHandle(opened);
  CloseHandle(created);
  return shared;
}

// Prints the distinct steps GetTickCount makes while it is watched for about 200 ms.
void PrintTickSteps() {
  DWORD start = GetTickCount();
  DWORD last = start;
  std::printf("tick steps (ms):");
  while (last - start < 200) {
    DWORD now = GetTickCount();
    if (now != last) {
      std::printf(" %lu", static_cast<unsigned long>(now - last));
      last = now;
    }
  }
  std::printf("\n");
}

int Crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
    return static_cast<int>(std::strtoul(argv[2], nullptr, 16));
  if (argc >= 2 && std::strcmp(argv[1], "args") == 0) {
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "crash") == 0) return Crash();
  if (argc != 1) return kFailed;

  bool shared = NamedEventIsShared();
  std::printf("named event: %s\n", shared ? "created and opened" : "FAILED");
  PrintTickSteps();
  std::fflush(stdout);
  return static_cast<int>(shared ? kProbeExitCode : kFailed);
}
