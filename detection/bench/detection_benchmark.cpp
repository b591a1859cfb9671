// detection_benchmark: the time of whole detection runs, from loading HwSurvey.dll to
// "Hardware.ini" written, on generated results files with 4 adapters and a growing number of
// display modes per adapter. Prints figures; it is no test and asserts nothing.
//
//   detection_benchmark [folder with HwSurvey.dll [modes]]
//
// The folder defaults to the staged install folder; given a number of modes, only that size is
// run (for a profiler such as valgrind --tool=callgrind), and its median and quartiles are
// printed as the "figure" line that scripts/benchmark reads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "detection/DetectionLibrary.h"
#include "hwconfig/ConfigFileIo.h"
#include "hwconfig/HardwareConfig.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

const int kAdapters = 4;
const int kRunsPerSize = 9;

// A machine that meets every requirement, with 'modes' display modes on every adapter, about
// one in ten of them listed twice (as refresh rates repeat a mode).
void WriteResults(const fs::path& file, int modes) {
  std::ofstream out(file);
  out << "system/cpu/id = 10\nsystem/cpu/modelname = Pentium 4\nsystem/cpu/frequency = 2800\n"
         "system/os/id = 2\nsystem/os/type = 5\nsystem/os = Windows XP\n"
         "system/mem/physical = 536346624\ndirectx/installed = true\n"
         "directx/version/major = 9\ndirectx/version/minor = 0\n"
      << "directx/numd3dadapters = " << kAdapters << "\n";
  const unsigned vendors[kAdapters] = {0x8086, 0x1002, 0x10DE, 0x102B};
  for (int a = 0; a < kAdapters; ++a) {
    const std::string key = "directx/d3dadapter/" + std::to_string(a) + "/";
    out << key << "vendorid = " << vendors[a] << "\n" << key << "deviceid = " << 0x4E48 + a
        << "\n" << key << "revision = 1\n" << key << "subsysid = 0\n" << key
        << "description = Adapter " << a << "\n" << key << "caps/devicetype = 1\n"
        << key << "caps/devcaps = 0x001BBEF0\n" << key << "caps/devcaps2 = 0x51\n"
        << key << "caps/texturecaps = 0x0001ECC5\n" << key << "caps/rastercaps = 0x07310191\n"
        << key << "caps/caps2 = 0xE0020000\n" << key << "caps/maxsimultaneoustextures = 8\n"
        << key << "caps/maxstreams = 16\n" << key << "caps/maxvertexshaderconst = 256\n"
        << key << "caps/pixelshaderversion = 0xFFFF0200\n"
        << key << "caps/vertexshaderversion = 0xFFFE0200\n"
        << key << "caps/presentationintervals = 0x8000000F\n";
    for (const char* pair : {"23/23", "22/21"}) out << key << "checkdevicetype/1/" << pair << " = true\n";
    for (int adapterFormat : {23, 22}) {
      const std::pair<int, int> usages[] = {{1, 3}, {2, 1}, {0, 3}};
      for (const auto& usage : usages) {
        for (int format : {21, 22, 23, 24, 25, 41, 71, 75, 77, 80, 827611204, 861165636, 894720068}) {
          out << key << "checkdeviceformat/1/" << adapterFormat << "/" << usage.first << "/"
              << usage.second << "/" << format << " = true\n";
        }
      }
    }
    for (int i = 0; i < modes; ++i) {
      const int m = (i % 10 == 9) ? i - 1 : i;  // every tenth repeats the mode before it
      out << key << "modes/width = " << 640 + 16 * (m % 128) << "\n"
          << key << "modes/height = " << 480 + 12 * (m / 128 % 128) << "\n"
          << key << "modes/bpp = " << (m / 16384 % 2 ? 16 : 32) << "\n";
    }
  }
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

struct RunTimes {
  double total, load;  // load: LoadLibraryA, CreateApplication and the results file read
  double processor;    // the processor time of the run: on a loaded machine the wall-clock
                       // time also holds the waits for a turn on a processor
};

RunTimes OneRun() {
  DeleteFileA("Hardware.ini");
  const std::clock_t processorStart = std::clock();
  const auto start = Clock::now();
  Clock::time_point loaded;
  {
    DetectionLibrary library;
    const bool ok = library.Load();
    loaded = Clock::now();
    if (!ok || !library.RunDetection()) {
      std::fprintf(stderr, "the detection run failed\n");
      std::exit(1);
    }
  }
  const double processor =
      1000.0 * static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
  return {Milliseconds(start, Clock::now()), Milliseconds(start, loaded), processor};
}

// The checked replacement of "Hardware.ini" alone (written aside, checked, flushed, renamed):
// the file that the last run left, written again over itself.
double ReplaceMilliseconds() {
  std::string text;
  ReadConfigFile("Hardware.ini", kMaxHardwareConfigBytes, text);
  const auto start = Clock::now();
  ReplaceConfigFile("Hardware.ini", "Hardware.new", text);
  return Milliseconds(start, Clock::now());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// "figure <name> <median> <first quartile> <third quartile>"
void PrintFigure(const char* name, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  std::printf("figure %s %.3f %.3f %.3f\n", name, values[n / 2], values[n / 4], values[3 * n / 4]);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dist = argc > 1 ? argv[1] : ZRT_DIST_DIR;
  const fs::path folder = fs::temp_directory_path() / "zrt_detection_benchmark";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Libraries are never looked for in the current directory: the folder of the library under
  // test is named as a system library folder.
  setenv("LD_LIBRARY_PATH", fs::absolute(dist).string().c_str(), 1);
  SetCurrentDirectoryA(folder.string().c_str());
  setenv("HWSURVEY_RESULTS", (folder / "results.txt").string().c_str(), 1);

  std::printf("Detection run, library load to Hardware.ini written; %d adapters, median of %d runs\n",
              kAdapters, kRunsPerSize);
  std::printf("(modes per adapter; every adapter lists them, the HAL adapter's are judged;\n"
              " least: the fastest run; cpu: the processor time of the run, median)\n");
  std::printf("%8s %10s %10s %10s %10s %12s %22s\n", "modes", "total ms", "least ms", "cpu ms",
              "load ms", "us per mode", "ms / (n log2 n) x 1e3");
  std::vector<int> sizes = {200, 500, 1000, 2000, 5000, 10000, 20000};
  if (argc > 2) sizes = {std::atoi(argv[2])};
  for (int modes : sizes) {
    WriteResults(folder / "results.txt", modes);
    std::vector<double> totals, loads, processor;
    const int runs = sizes.size() == 1 ? 3 * kRunsPerSize : kRunsPerSize;
    for (int run = 0; run < runs; ++run) {
      const RunTimes times = OneRun();
      totals.push_back(times.total);
      loads.push_back(times.load);
      processor.push_back(times.processor);
    }
    const double median = Median(totals);
    std::printf("%8d %10.3f %10.3f %10.3f %10.3f %12.3f %22.4f\n", modes, median,
                *std::min_element(totals.begin(), totals.end()), Median(processor), Median(loads),
                1000.0 * median / modes,
                1000.0 * median / (modes * std::log2(static_cast<double>(modes))));
    if (sizes.size() == 1) PrintFigure("detection", totals);
  }
  std::vector<double> writes;
  for (int run = 0; run < kRunsPerSize; ++run) writes.push_back(ReplaceMilliseconds());
  std::printf("of the last size, the checked replacement of Hardware.ini alone: %.3f ms (median)\n",
              Median(writes));
  SetCurrentDirectoryA(fs::temp_directory_path().string().c_str());
  fs::remove_all(folder);
  return 0;
}
