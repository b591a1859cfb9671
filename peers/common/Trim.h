// Trim: a text without the blanks around it, for the peers' readers of small text formats
// (results files, registry strings, game scenarios), each naming its own blanks.
#pragma once

#include <string>
#include <string_view>

// A plain scan: the results file trims three times on every line of files of tens of
// thousands of lines.
inline std::string_view TrimView(std::string_view text, std::string_view blanks = " \t") {
  size_t first = 0, last = text.size();
  while (first < last && blanks.find(text[first]) != std::string_view::npos) ++first;
  while (last > first && blanks.find(text[last - 1]) != std::string_view::npos) --last;
  return text.substr(first, last - first);
}

inline std::string Trim(std::string_view text, std::string_view blanks = " \t") {
  return std::string(TrimView(text, blanks));
}
