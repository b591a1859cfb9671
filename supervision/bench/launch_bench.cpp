// launch_bench: starts one program of an install folder through the platform layer, as the
// launcher starts the game, and prints how long it took until the game recorded its start.
//
//   launch_bench <install folder> <program> <command line> <record file>
//
// The game writes its record (ZRT_GAME_RECORD, in the environment) as soon as it runs; the
// figure is the time from just before CreateProcessA until the record appears. The program is
// waited for, so that runs do not overlap.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "win32.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: launch_bench <install folder> <program> <command line> <record file>\n");
    return 2;
  }
  std::string folder = argv[1], program = folder + "/" + argv[2], commandLine = argv[3];
  const char* record = argv[4];
  std::remove(record);

  STARTUPINFOA startupInfo = {};
  startupInfo.cb = sizeof startupInfo;
  PROCESS_INFORMATION processInfo = {};
  auto before = std::chrono::steady_clock::now();
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startupInfo, &processInfo)) {
    std::fprintf(stderr, "launch_bench: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return 1;
  }
  // Busy polling: file times have only the kernel's coarse resolution, a few milliseconds.
  bool recorded = false;
  while (!(recorded = fs::exists(record)) &&
         WaitForSingleObject(processInfo.hProcess, 0) == WAIT_TIMEOUT) {
  }
  recorded = recorded || fs::exists(record);
  auto seen = std::chrono::steady_clock::now();
  WaitForSingleObject(processInfo.hProcess, INFINITE);
  CloseHandle(processInfo.hProcess);
  CloseHandle(processInfo.hThread);
  if (!recorded) {
    std::fprintf(stderr, "launch_bench: the game left no record\n");
    return 1;
  }
  std::printf("%.3f\n", std::chrono::duration<double, std::milli>(seen - before).count());
  return 0;
}
