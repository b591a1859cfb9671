// Reading the crash report in the checks of both systems: its lines, its sections and its
// module lines, as report_layout.h lays them out. What a line must hold is the callers' to
// check; this reads, and tells what does not fit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "crash/tests/report_layout.h"
#include "tests/support/test_helpers.h"
#include "win32.h"

namespace report_layout {

inline DWORD Hex(const std::string& digits) {
  return static_cast<DWORD>(std::stoul(digits, nullptr, 16));
}

// A count as FormatWithCommas writes it: "1,234,567".
inline std::string WithCommas(uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

// The report's lines without their CR LF; crLfEnded is false when bytes follow the last CR LF.
struct ReportLines {
  std::vector<std::string> lines;
  bool crLfEnded = true;
};

inline ReportLines SplitReportLines(const std::string& text) {
  ReportLines split;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    split.lines.push_back(text.substr(start, end - start));
  split.crLfEnded = start == text.size();
  return split;
}

// A heading is one line "\r\n-- NAME --\r\n": an empty line, the name, an empty line.
inline bool HeadingAt(const std::vector<std::string>& lines, size_t i) {
  return i + 2 < lines.size() && lines[i].empty() && lines[i + 1].rfind("-- ", 0) == 0 &&
         lines[i + 2].empty();
}

struct ReportSection {
  std::string heading;  // empty for the lines before the first heading
  std::vector<std::string> lines;
};

// The sections from line `from` on, in the report's order; lines before the first heading come
// first, in a section without a heading, when there are any.
inline std::vector<ReportSection> SplitSections(const std::vector<std::string>& lines,
                                                size_t from) {
  std::vector<ReportSection> sections;
  for (size_t i = from; i < lines.size(); ++i) {
    if (HeadingAt(lines, i)) {
      sections.push_back({lines[i + 1], {}});
      i += 2;
      continue;
    }
    if (sections.empty()) sections.push_back({"", {}});
    sections.back().lines.push_back(lines[i]);
  }
  return sections;
}

// One line of the modules list.
struct ReportModule {
  std::string path;        // without the blanks that pad it
  DWORD base = 0, size = 0;
  size_t sizeColumns = 0;  // the width the size was written in
  bool Holds(DWORD address) const { return address - base < size; }
};

// False when the line does not have the module line's shape.
inline bool ParseModuleLine(const std::string& line, ReportModule& module) {
  static const std::regex shape(kModule);
  std::smatch m;
  if (!std::regex_match(line, m, shape)) return false;
  module.path = m[1];
  module.path.erase(module.path.find_last_not_of(' ') + 1);
  std::string size = m[2];
  module.sizeColumns = size.size();
  size.erase(std::remove_if(size.begin(), size.end(), [](char c) { return c == ' ' || c == ','; }),
             size.end());
  module.size = static_cast<DWORD>(std::stoul(size));
  module.base = Hex(m[3]);
  return true;
}

}  // namespace report_layout
