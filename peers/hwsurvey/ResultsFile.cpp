#include "peers/hwsurvey/ResultsFile.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "peers/common/Trim.h"

namespace {

const char* const kInjectableOperations[] = {"SetLogFile", "Prepare", "AddInterpreter",
                                             "Run", "Interpret", "RunAfterInterpret",
                                             "DumpResults", "ReleaseApplication"};
const char* const kInjectableExceptions[] = {"bad_alloc", "length_error"};

// The blanks around keys, values and directives; CR, so that CR LF files read as LF ones.
constexpr std::string_view kBlanks = " \t\r";

// One "!fail Operation = description", "!crash Operation" or "!throw Operation = kind" line.
bool ParseDirective(const std::string& line, FaultPlan& faults, std::string& problem) {
  const size_t equals = line.find('=');
  const size_t headEnd = equals == std::string::npos ? std::string::npos : equals - 1;
  const std::string head = Trim(line.substr(1, headEnd), kBlanks);
  const size_t blank = head.find_first_of(" \t");
  const std::string verb = head.substr(0, blank);
  const std::string operation =
      blank == std::string::npos ? "" : Trim(head.substr(blank), kBlanks);
  if (!IsInjectableOperation(operation)) {
    problem = "unknown operation '" + operation + "'";
    return false;
  }
  // The interpreter's call is the caller's code: the library can only hand it broken results.
  if (operation == "Interpret" && !(verb == "crash" && equals == std::string::npos)) {
    problem = "Interpret takes '!crash Interpret' only";
    return false;
  }
  if (verb == "fail" && equals != std::string::npos) {
    faults.failures[operation] = Trim(line.substr(equals + 1), kBlanks);
    return true;
  }
  if (verb == "crash" && equals == std::string::npos) {
    faults.crashes.insert(operation);
    return true;
  }
  if (verb == "throw" && equals != std::string::npos) {
    const std::string kind = Trim(line.substr(equals + 1), kBlanks);
    if (IsInjectableException(kind)) {
      faults.throws[operation] = kind;
      return true;
    }
    problem = "unknown exception '" + kind + "': expected bad_alloc or length_error";
    return false;
  }
  problem = "expected '!fail <operation> = <description>', '!crash <operation>' or "
            "'!throw <operation> = <exception>'";
  return false;
}

// Finds the ends of lines ending with LF, CR LF or a lone CR, with memchr alone: the next LF
// is kept between calls, so that a file of lone CRs is still scanned once, and a file without
// any CR (the usual case) is not searched for one on every line.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text)
      : text_(text),
        hasCr_(Find('\r', 0, text.size()) != text.size()),
        nextLf_(Find('\n', 0, text.size())) {}
  // The end of the line that starts at 'start', and where the next line starts.
  size_t End(size_t start, size_t& next) {
    if (nextLf_ < start) nextLf_ = Find('\n', start, text_.size());
    const size_t end = hasCr_ ? Find('\r', start, nextLf_) : nextLf_;
    next = end + (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
    return end;
  }

 private:
  size_t Find(char c, size_t from, size_t to) const {
    const void* hit = std::memchr(text_.data() + from, c, to - from);
    return hit ? static_cast<const char*>(hit) - text_.data() : to;
  }
  std::string_view text_;
  bool hasCr_;
  size_t nextLf_;
};

}  // namespace

bool IsInjectableOperation(const std::string& operation) {
  for (const char* known : kInjectableOperations) {
    if (operation == known) return true;
  }
  return false;
}

bool IsInjectableException(const std::string& kind) {
  for (const char* known : kInjectableExceptions) {
    if (kind == known) return true;
  }
  return false;
}

bool ParseResults(const std::string& text, ResultSet& results, FaultPlan& faults,
                  std::string& error) {
  // Lines are taken as views into the text: a results file may list tens of thousands of
  // display modes, and only the values are copied. A line ends with LF, CR LF or a lone CR.
  const std::string_view all(text);
  LineEnds lineEnds(all);
  size_t start = 0;
  for (int number = 1; start < all.size(); ++number) {
    size_t next = 0;
    const size_t end = lineEnds.End(start, next);
    const std::string_view trimmed = TrimView(all.substr(start, end - start), kBlanks);
    start = next;
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::string problem;
    if (trimmed[0] == '!') {
      if (ParseDirective(std::string(trimmed), faults, problem)) continue;
    } else {
      const size_t equals = trimmed.find('=');
      const std::string_view key = equals == std::string_view::npos
                                       ? std::string_view()
                                       : TrimView(trimmed.substr(0, equals), kBlanks);
      if (!key.empty()) {
        results.Add(key, TrimView(trimmed.substr(equals + 1), kBlanks));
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
  // Read in blocks: files under /proc report no size of their own. Room for the size that
  // the file reports is made first, so that a large file is not copied as the text grows.
  text.clear();
  const std::streamoff size = file.seekg(0, std::ios::end) ? std::streamoff(file.tellg()) : -1;
  file.clear();  // a stream that cannot seek is still read from its start
  file.seekg(0, std::ios::beg);
  file.clear();
  if (size > 0) text.reserve(static_cast<size_t>(size));
  char block[65536];
  while (file.read(block, sizeof block) || file.gcount() > 0) {
    text.append(block, static_cast<size_t>(file.gcount()));
  }
  return !file.bad();
}
