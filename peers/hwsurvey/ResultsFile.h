// ResultsFile.h: a results file, "key = value" per line, read into a ResultSet and a FaultPlan.
//
//   # a comment                      (lines whose first non-blank is '#', and blank lines)
//   system/cpu/frequency = 2400      a value; a repeated key adds the value at the next index
//   !fail Run = the description      the operation throws DetectionFailedException
//   !crash Prepare                   the operation crashes (an invalid memory write)
//   !crash Interpret                 the interpreter is handed broken results: it crashes
//   !throw Run = bad_alloc           the operation throws that standard exception
//                                    (bad_alloc or length_error), not one of the library's
#pragma once

#include <map>
#include <set>
#include <string>

#include "peers/hwsurvey/ResultSet.h"

// The failures and crashes injected into the application's operations.
struct FaultPlan {
  std::map<std::string, std::string> failures;  // operation to description
  std::set<std::string> crashes;
  std::map<std::string, std::string> throws;  // operation to "bad_alloc" or "length_error"
};

// Whether kind names a standard exception that "!throw" can inject.
bool IsInjectableException(const std::string& kind);

// The operations into which faults may be injected.
bool IsInjectableOperation(const std::string& operation);

// Reads text into results and faults. False, with error describing the first bad line
// ("line 3: expected 'key = value'"), when a line is malformed; the lines before it are kept.
bool ParseResults(const std::string& text, ResultSet& results, FaultPlan& faults,
                  std::string& error);

// Reads the file's whole content; false when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::string& text);
