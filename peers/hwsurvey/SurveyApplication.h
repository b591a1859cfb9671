// SurveyApplication.h: the library's DetectionApplication. Its results come from the live
// survey of this machine, with values from HWSURVEY_OVERRIDES=<file> added or replacing
// measured ones, or only from HWSURVEY_RESULTS=<file> when that is set. Faults named in the
// file are injected into the operations; everything it does is logged to the log file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "HwSurvey.h"
#include "peers/hwsurvey/ResultSet.h"
#include "peers/hwsurvey/ResultsFile.h"

class SurveyApplication final : public Detection::DetectionApplication {
 public:
  explicit SurveyApplication(Detection::Allocator& allocator);
  ~SurveyApplication();

  SurveyApplication(const SurveyApplication&) = delete;
  SurveyApplication& operator=(const SurveyApplication&) = delete;

  void Run() override;
  void Prepare() override;
  void AddInterpreter(Detection::InterpreterDesc* descriptor) override;
  Detection::String DumpResults() override;
  void SetLogFile(const char* fileName) override;

  // The faults that the results file names for operation: a crash, a DetectionFailedException
  // or a standard exception. "ReleaseApplication" takes its faults through this as well.
  void InjectFaults(const char* operation);

 private:
  void LoadResultsFile(const std::string& fileName, bool onlySource);
  // The results handed to the interpreters: with "!crash Interpret" a broken object, so that
  // the interpreter faults in its own code at its first query, as it would on results the
  // library had destroyed.
  Detection::DetectionResults& ResultsForInterpreter();
  [[noreturn]] void Fail(const std::string& description);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Detection::Allocator& allocator_;
  ResultSet results_;
  FaultPlan faults_;
  std::string source_;       // where the results came from, for the log
  std::string sourceError_;  // why the results file cannot be used; empty when it can
  std::vector<Detection::InterpreterDesc*> descriptors_;
  std::FILE* log_ = nullptr;
};
