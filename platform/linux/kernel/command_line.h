// Windows command lines: one string that the program splits itself. The rules are those of
// the Windows C run-time: blanks separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes; 2n+1 give n backslashes and
// a literal quote; "" inside quotes is a literal quote; other backslashes are literal.
#pragma once

#include <string>
#include <vector>

namespace zrt {

std::vector<std::string> SplitCommandLine(const std::string& line);

// One argument quoted so that SplitCommandLine gives it back unchanged.
std::string QuoteArgument(const std::string& argument);

// The arguments joined with blanks, each quoted where it needs it.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace zrt
