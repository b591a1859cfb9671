// text_benchmark: how long loading a large TEXT resource takes, against only splitting the
// same bytes into lines, and how long lookups take. Prints figures; not a test.
//
// The resource is generated in memory: 100,000 lines of entries, comments and blank lines in
// CR LF, of the lengths real texts have. It is loaded by the loader's own last step (the steps
// before it only find the resource's bytes in the mapped library). Each figure is the best of
// several runs; the split and the loads alternate, so that a busy machine slows all alike, and
// the ratios of each run to its own split are reported too, as the median and quartiles that
// scripts/benchmark reads ("figure" lines).
// "load into the table" reuses the table's memory and so measures the loader's own work;
// "load into a new table" adds the cost of the memory's first use, as in the launcher.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "text/lookup_text.h"
#include "text/text_lines.h"
#include "text/text_table.h"

namespace {

const int kLines = 100000;
const int kLookups = 1000000;
const int kRuns = 21;        // split and load alternate, so that both meet the same load
const int kLookupRuns = 3;

std::string GenerateResource() {
  std::string data;
  char line[256];
  for (int i = 0; i < kLines; ++i) {
    if (i % 20 == 0) {
      std::snprintf(line, sizeof line, "// Section %d of the generated texts\r\n", i / 20);
    } else if (i % 20 == 10) {
      std::snprintf(line, sizeof line, "\r\n");
    } else {
      std::snprintf(line, sizeof line,
                    "str_bench_%06d = Your computer has %%d MB of memory; text %d needs more.\r\n",
                    i, i);
    }
    data += line;
  }
  return data;
}

using Clock = std::chrono::steady_clock;

template <typename Work>
double Seconds(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// "figure <name> <median> <first quartile> <third quartile>"
void PrintFigure(const char* name, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  std::printf("figure %s %.3f %.3f %.3f\n", name, values[n / 2], values[n / 4], values[3 * n / 4]);
}

}  // namespace

int main() {
  const std::string resource = GenerateResource();
  const char* data = resource.data();

  volatile size_t sink = 0;
  double splitSeconds = 1e9, loadSeconds = 1e9, freshSeconds = 1e9;
  std::vector<double> reusedRatios, freshRatios;
  for (int run = 0; run < kRuns; ++run) {
    const double split = Seconds([&] {
      size_t sum = 0;
      SplitTextLines(data, resource.size(), [&](size_t first, size_t last) { sum += first ^ last; });
      sink = sink + sum;
    });
    const double load = Seconds([&] {
      g_textTable.Clear();  // keeps its memory: this measures the loader's own work
      ParseTextData(g_textTable, data, resource.size());  // what LoadTextTable does with the bytes
    });
    // The launcher loads once, into memory the process has never touched.
    auto fresh = std::make_unique<TextTable>();
    const double freshLoad = Seconds([&] { ParseTextData(*fresh, data, resource.size()); });
    splitSeconds = std::min(splitSeconds, split);
    loadSeconds = std::min(loadSeconds, load);
    freshSeconds = std::min(freshSeconds, freshLoad);
    reusedRatios.push_back(load / split);
    freshRatios.push_back(freshLoad / split);
  }

  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "STR_BENCH_%06d", 1 + (i * 97) % (kLines - 1));
    keys.push_back(key);
  }
  size_t found = 0;
  double lookupSeconds = 1e9;
  for (int run = 0; run < kLookupRuns; ++run) {
    lookupSeconds = std::min(lookupSeconds, Seconds([&] {
      size_t length = 0;
      for (int i = 0; i < kLookups; ++i) length += LookupText(keys[i % 1000].c_str(), i).size();
      found = length;
    }));
  }

  std::printf("resource: %d lines, %zu bytes, %zu entries\n", kLines, resource.size(),
              g_textTable.size());
  std::printf("split into lines only: %8.3f ms\n", splitSeconds * 1e3);
  std::printf("load into the table:   %8.3f ms  (%.2f x the split)\n", loadSeconds * 1e3,
              loadSeconds / splitSeconds);
  std::printf("load into a new table: %8.3f ms  (%.2f x the split; with the first touch of its "
              "memory)\n",
              freshSeconds * 1e3, freshSeconds / splitSeconds);
  std::printf("%d lookups:      %8.3f ms  (%.0f ns each; %zu characters)\n", kLookups,
              lookupSeconds * 1e3, lookupSeconds * 1e9 / kLookups, found);
  PrintFigure("text-reused", reusedRatios);
  PrintFigure("text-fresh", freshRatios);
  return 0;
}
