#include "peers/hwsurvey/SurveyApplication.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "peers/hwsurvey/MachineSurvey.h"

SurveyApplication::SurveyApplication(Detection::Allocator& allocator)
    : allocator_(allocator), results_(allocator) {
  // The sources are read at once, so that faults for the very first operation are known.
  const char* only = std::getenv("HWSURVEY_RESULTS");
  if (only && *only) {
    LoadResultsFile(only, true);
    return;
  }
  SurveyMachine(results_);
  source_ = "live survey of this machine";
  const char* overrides = std::getenv("HWSURVEY_OVERRIDES");
  if (overrides && *overrides) LoadResultsFile(overrides, false);
}

SurveyApplication::~SurveyApplication() {
  for (Detection::InterpreterDesc* descriptor : descriptors_) descriptor->Detach();
  Log("released");
  if (log_) std::fclose(log_);
}

void SurveyApplication::LoadResultsFile(const std::string& fileName, bool onlySource) {
  std::string text, error;
  if (!ReadWholeFile(fileName, text)) {
    sourceError_ = "cannot read the results file " + fileName;
    return;
  }
  ResultSet values(allocator_);
  if (!ParseResults(text, values, faults_, error)) {
    sourceError_ = "results file " + fileName + ", " + error;
  }
  results_.Override(std::move(values));
  source_ = onlySource ? "results file " + fileName : source_ + ", overridden by " + fileName;
}

void SurveyApplication::SetLogFile(const char* fileName) {
  InjectFaults("SetLogFile");
  if (log_) std::fclose(log_);
  log_ = fileName ? std::fopen(fileName, "wb") : nullptr;  // LF line ends on every system
  Log("HwSurvey detection log");
  Log("results: %s", source_.c_str());
}

void SurveyApplication::Prepare() {
  InjectFaults("Prepare");
  if (!sourceError_.empty()) Fail(sourceError_);
  Log("prepared: %lu keys", static_cast<unsigned long>(results_.KeyCount()));
}

void SurveyApplication::AddInterpreter(Detection::InterpreterDesc* descriptor) {
  InjectFaults("AddInterpreter");
  if (!descriptor) Fail("AddInterpreter was given no descriptor");
  descriptor->Attach(this);
  descriptors_.push_back(descriptor);
  Log("interpreter added: %s", descriptor->GetName());
}

void SurveyApplication::Run() {
  InjectFaults("Run");
  std::vector<Detection::Interpreter*> interpreters;
  for (Detection::InterpreterDesc* descriptor : descriptors_) {
    Detection::Interpreter* interpreter = descriptor->GetInterpreter();
    if (!interpreter) Fail(std::string("no interpreter from ") + descriptor->GetName());
    const int version = interpreter->GetVersion().value;
    if (version != Detection::kInterfaceVersion) {
      Fail(std::string(interpreter->GetName()) + " has interface version " +
           std::to_string(version) + ", not " + std::to_string(Detection::kInterfaceVersion));
    }
    interpreters.push_back(interpreter);
  }
  std::stable_sort(interpreters.begin(), interpreters.end(),
                   [](Detection::Interpreter* a, Detection::Interpreter* b) {
                     return a->GetPriority() < b->GetPriority();
                   });
  for (Detection::Interpreter* interpreter : interpreters) {
    Log("interpreting: %s", interpreter->GetName());
    try {
      interpreter->Interpret(ResultsForInterpreter());
    } catch (...) {
      Log("%s ended with an exception", interpreter->GetName());
      throw;
    }
  }
  InjectFaults("RunAfterInterpret");
  Log("run complete");
}

Detection::String SurveyApplication::DumpResults() {
  InjectFaults("DumpResults");
  // Written straight into the library string's storage: the dump can be a megabyte and more.
  const size_t size = results_.DumpSize();
  char* storage = allocator_.Allocate(size + 1);
  if (!storage) return Detection::String(allocator_, "");
  results_.DumpTo(storage);
  storage[size] = '\0';
  return Detection::String::Adopt(allocator_, storage);
}

Detection::DetectionResults& SurveyApplication::ResultsForInterpreter() {
  if (!faults_.crashes.count("Interpret")) return results_;
  Log("crash injected in Interpret");
  // An object whose table of operations lies in the never-mapped first page.
  static void* const brokenResults[1] = {reinterpret_cast<void*>(0x10)};
  return *reinterpret_cast<Detection::DetectionResults*>(const_cast<void**>(brokenResults));
}

void SurveyApplication::InjectFaults(const char* operation) {
  if (faults_.crashes.count(operation)) {
    Log("crash injected in %s", operation);
    *static_cast<volatile int*>(nullptr) = 0;
  }
  const auto failure = faults_.failures.find(operation);
  if (failure != faults_.failures.end()) Fail(failure->second);
  // Exceptions of the standard library, outside the library's published two: what a caller
  // meets when the library runs out of memory or is handed a size it cannot hold.
  const auto thrown = faults_.throws.find(operation);
  if (thrown == faults_.throws.end()) return;
  Log("%s injected in %s", thrown->second.c_str(), operation);
  if (thrown->second == "bad_alloc") throw std::bad_alloc();
  throw std::length_error(std::string("length_error injected in ") + operation);
}

void SurveyApplication::Fail(const std::string& description) {
  Log("detection failed: %s", description.c_str());
  throw Detection::DetectionFailedException(Detection::String(allocator_, description.c_str()));
}

void SurveyApplication::Log(const char* format, ...) {
  if (!log_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log_, format, arguments);
  va_end(arguments);
  std::fputc('\n', log_);
  std::fflush(log_);
}
