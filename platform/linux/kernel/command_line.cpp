/*
 * Splits a command line in one pass over the characters and builds one by the reverse rules.
 * QuoteArgument must stay the inverse of SplitCommandLine, so a change to either needs the
 * matching change in the other.
 */
#include "command_line.h"

namespace zrt {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) return arguments;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      size_t backslashes = 0;
      while (i < n && line[i] == '\\') ++backslashes, ++i;
      if (i < n && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        // Three backslashes and a quote give one backslash here and then a literal quote, which
        // does not switch quoting.
        if (backslashes % 2) {
          argument += '"';
        } else if (quoted && i + 1 < n && line[i + 1] == '"') {
          argument += '"';
          ++i;
        } else {
          // The quote is dropped without ending the argument, so a"b c"d becomes the single
          // argument ab cd.
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < n && (quoted || !IsBlank(line[i]))) argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
}

std::string QuoteArgument(const std::string& argument) {
  // An empty argument must become "", or it would vanish when the line is split again.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');  // they now stand before the closing quote
  quoted += '"';
  return quoted;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    // Quoted arguments are never empty, so the line is empty only before the first one.
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument);
  }
  return line;
}

}  // namespace zrt
