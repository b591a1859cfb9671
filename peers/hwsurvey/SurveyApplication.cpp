#include "SurveyApplication.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "MachineSurvey.h"

SurveyApplication::SurveyApplication(Detection::Allocator& allocator)
    : m_allocator(allocator), m_results(allocator) {
  // The sources are read at once, so that faults for the very first operation are known.
  const char* only = std::getenv("HWSURVEY_RESULTS");
  if (only && *only) {
    LoadResultsFile(only, true);
    return;
  }
  SurveyMachine(m_results);
  m_source = "live survey of this machine";
  const char* overrides = std::getenv("HWSURVEY_OVERRIDES");
  if (overrides && *overrides) LoadResultsFile(overrides, false);
}

SurveyApplication::~SurveyApplication() {
  for (Detection::InterpreterDesc* descriptor : m_descriptors) descriptor->Detach();
  Log("released");
  if (m_log) std::fclose(m_log);
}

void SurveyApplication::LoadResultsFile(const std::string& fileName, bool onlySource) {
  std::string text, error;
  if (!ReadWholeFile(fileName, text)) {
    m_sourceError = "cannot read the results file " + fileName;
    return;
  }
  ResultSet values(m_allocator);
  if (!ParseResults(text, values, m_faults, error)) {
    m_sourceError = "results file " + fileName + ", " + error;
  }
  m_results.Override(std::move(values));
  m_source = onlySource ? "results file " + fileName : m_source + ", overridden by " + fileName;
}

void SurveyApplication::SetLogFile(const char* fileName) {
  InjectFaults("SetLogFile");
  if (m_log) std::fclose(m_log);
  m_log = fileName ? std::fopen(fileName, "wb") : nullptr;  // LF line ends on every system
  Log("HwSurvey detection log");
  Log("results: %s", m_source.c_str());
}

void SurveyApplication::Prepare() {
  InjectFaults("Prepare");
  if (!m_sourceError.empty()) Fail(m_sourceError);
  Log("prepared: %lu keys", static_cast<unsigned long>(m_results.KeyCount()));
}

void SurveyApplication::AddInterpreter(Detection::InterpreterDesc* descriptor) {
  InjectFaults("AddInterpreter");
  if (!descriptor) Fail("AddInterpreter was given no descriptor");
  descriptor->Attach(this);
  m_descriptors.push_back(descriptor);
  Log("interpreter added: %s", descriptor->GetName());
}

void SurveyApplication::Run() {
  InjectFaults("Run");
  std::vector<Detection::Interpreter*> interpreters;
  for (Detection::InterpreterDesc* descriptor : m_descriptors) {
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
  const size_t size = m_results.DumpSize();
  char* storage = m_allocator.Allocate(size + 1);
  if (!storage) return Detection::String(m_allocator, "");
  m_results.DumpTo(storage);
  storage[size] = '\0';
  return Detection::String::Adopt(m_allocator, storage);
}

Detection::DetectionResults& SurveyApplication::ResultsForInterpreter() {
  if (!m_faults.crashes.count("Interpret")) return m_results;
  Log("crash injected in Interpret");
  // An object whose table of operations lies in the never-mapped first page.
  static void* const brokenResults[1] = {reinterpret_cast<void*>(0x10)};
  return *reinterpret_cast<Detection::DetectionResults*>(const_cast<void**>(brokenResults));
}

void SurveyApplication::InjectFaults(const char* operation) {
  if (m_faults.crashes.count(operation)) {
    Log("crash injected in %s", operation);
    *static_cast<volatile int*>(nullptr) = 0;
  }
  const auto failure = m_faults.failures.find(operation);
  if (failure != m_faults.failures.end()) Fail(failure->second);
  // Exceptions of the standard library, outside the library's published two: what a caller
  // meets when the library runs out of memory or is handed a size it cannot hold.
  const auto thrown = m_faults.throws.find(operation);
  if (thrown == m_faults.throws.end()) return;
  Log("%s injected in %s", thrown->second.c_str(), operation);
  if (thrown->second == "bad_alloc") throw std::bad_alloc();
  throw std::length_error(std::string("length_error injected in ") + operation);
}

void SurveyApplication::Fail(const std::string& description) {
  Log("detection failed: %s", description.c_str());
  throw Detection::DetectionFailedException(Detection::String(m_allocator, description.c_str()));
}

void SurveyApplication::Log(const char* format, ...) {
  if (!m_log) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(m_log, format, arguments);
  va_end(arguments);
  std::fputc('\n', m_log);
  std::fflush(m_log);
}
