// A results file as the detection library reads it, then judged as the launcher judges it:
// the adapter choice, the five requirement checks and the writing of "Hardware.ini" run over
// the parsed results, as Interpret runs them (without the dialog).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detection/LauncherInterpreter.h"
#include "fuzz/fuzz_support.h"
#include "peers/hwsurvey/LibraryAllocator.h"
#include "peers/hwsurvey/ResultSet.h"
#include "peers/hwsurvey/ResultsFile.h"
#include "text/text.h"
#include "win32.h"

namespace {

// A text for every key the checks look up, showing its argument, so that fuzzed values are
// formatted too.
void StoreTexts() {
  for (const MessageKey& entry : kMessageKeys) {
    const char* text = "no argument";
    if (entry.arguments.count == 1) {
      switch (entry.arguments.types[0]) {
        case ArgType::Text: text = "text %s"; break;
        case ArgType::Integer: text = "integer %d"; break;
        case ArgType::Real: text = "real %.1f"; break;
      }
    }
    g_textTable.Store(entry.key, text);
  }
  g_textTable.UpdateIndex();
}

void Judge(ResultSet& results) {
  LauncherInterpreter interpreter("");
  try {
    interpreter.ChooseAdapter(results);
    interpreter.FindHalAdapter(results);
    interpreter.RunChecks(results);
    interpreter.WriteHardwareConfig();
  } catch (const Detection::ResultNotFoundException&) {
    // A missing result ends the judgement, as it ends the detection run.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::PrivateFolder folder("results");
  static const bool ready = (StoreTexts(), true);
  (void)ready;
  const fuzz::InFolder inFolder(folder);
  DeleteFileA("Hardware.ini");  // each input is judged on a first run, as its own
  ResultSet results(TheLibraryAllocator());
  FaultPlan faults;
  std::string error;
  ParseResults(std::string(reinterpret_cast<const char*>(data), size), results, faults, error);
  const std::string dump = results.Dump();
  fuzz::Require(dump.size() == results.DumpSize(), "the dump is as long as announced");
  const long outstanding = TheLibraryAllocator().Outstanding();
  Judge(results);
  fuzz::Require(TheLibraryAllocator().Outstanding() == outstanding,
                "every string handed out is given back");
  return 0;
}
