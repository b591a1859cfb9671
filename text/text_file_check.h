// Checking a TEXT resource file the way the launcher will read it: the localisers' check.
//
// Lines are split, commented and taken apart exactly as the loader does (text_lines.h); line
// numbers are those an editor shows. Errors make the file fail: a malformed line (no '=', or
// the first '=' last), a line cut at 1023 characters or at a zero byte, a byte-order mark, a
// text whose conversions do not take the arguments its key is looked up with (message_keys.h:
// count, order and type; "%%" is a literal), a width or precision above 1023 (no result can
// hold it), a key the launcher looks up that the file lacks. Warnings do not: a key defined
// twice (the later text wins), a key the launcher never looks up, an empty text, a text in
// UTF-8 (the launcher shows texts in the ANSI code page), a text that leaves out arguments
// (the launcher formats it and ignores them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextFileProblem {
  bool error;       // false for a warning
  size_t line;      // 1-based; for a missing key, the file's last line
  std::string key;  // upper-cased as the loader stores it; empty when the line has none
  std::string message;
};

std::vector<TextFileProblem> CheckTextFile(const char* data, size_t size);
