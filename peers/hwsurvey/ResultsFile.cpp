#include "ResultsFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const char* const kInjectableOperations[] = {"SetLogFile", "Prepare", "AddInterpreter",
                                             "Run", "RunAfterInterpret", "DumpResults"};

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// One "!fail Operation = description" or "!crash Operation" line.
bool ParseDirective(const std::string& line, FaultPlan& faults, std::string& problem) {
  const size_t equals = line.find('=');
  const std::string head = Trim(line.substr(1, equals == std::string::npos ? std::string::npos
                                                                           : equals - 1));
  const size_t blank = head.find_first_of(" \t");
  const std::string verb = head.substr(0, blank);
  const std::string operation = blank == std::string::npos ? "" : Trim(head.substr(blank));
  if (!IsInjectableOperation(operation)) {
    problem = "unknown operation '" + operation + "'";
    return false;
  }
  if (verb == "fail" && equals != std::string::npos) {
    faults.failures[operation] = Trim(line.substr(equals + 1));
    return true;
  }
  if (verb == "crash" && equals == std::string::npos) {
    faults.crashes.insert(operation);
    return true;
  }
  problem = "expected '!fail <operation> = <description>' or '!crash <operation>'";
  return false;
}

}  // namespace

bool IsInjectableOperation(const std::string& operation) {
  for (const char* known : kInjectableOperations) {
    if (operation == known) return true;
  }
  return false;
}

bool ParseResults(const std::string& text, ResultSet& results, FaultPlan& faults,
                  std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::string problem;
    if (trimmed[0] == '!') {
      if (ParseDirective(trimmed, faults, problem)) continue;
    } else {
      const size_t equals = trimmed.find('=');
      const std::string key = equals == std::string::npos ? "" : Trim(trimmed.substr(0, equals));
      if (!key.empty()) {
        results.Add(key, Trim(trimmed.substr(equals + 1)));
        continue;
      }
      problem = "expected 'key = value'";
    }
    error = "line " + std::to_string(number) + ": " + problem;
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& fileName, std::string& text) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}
