// The line format of the TEXT resource, shared by the loader and the text-table checker.
//
// The data is exactly the resource's bytes, with no terminating zero. CR and LF both end a
// line and a run of them is one line break, so CR LF, LF and CR files read alike and empty
// lines vanish. A line is "KEY=text": the key is trimmed and upper-cased, the text (everything
// after the first '=') trimmed; a line starting with "//" is a comment; a line without '=', or
// whose first '=' is its last character, is skipped. A line holds at most 1023 characters:
// the rest of a longer line is cut off, as is everything from a zero byte on.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

class TextTable;

inline constexpr size_t kTextBufferSize = 1024;  // a line, a trimmed key or text, a result

// Calls handler(context, first, last) with the first and last index of each non-empty line of
// data[0, size), in order. One compiled loop serves every caller.
using TextLineHandler = void (*)(void* context, size_t first, size_t last);
void SplitTextLines(const char* data, size_t size, TextLineHandler handler, void* context);

// The same with any callable onLine(first, last).
template <typename OnLine>
void SplitTextLines(const char* data, size_t size, OnLine&& onLine) {
  using Callable = std::remove_reference_t<OnLine>;
  SplitTextLines(
      data, size,
      [](void* context, size_t first, size_t last) { (*static_cast<Callable*>(context))(first, last); },
      const_cast<void*>(static_cast<const void*>(&onLine)));
}

// One line taken apart, before the key is upper-cased.
struct TextLine {
  enum Kind { Entry, Comment, NoEquals, EqualsLast };
  Kind kind = NoEquals;
  bool cut = false;       // longer than 1023 characters
  bool zeroByte = false;  // held a zero byte, where it ended
  const char* key = nullptr;  // trimmed; only for Entry
  size_t keyLength = 0;
  const char* text = nullptr;  // trimmed; only for Entry
  size_t textLength = 0;
};

// Takes apart the line data[first, last].
TextLine ReadTextLine(const char* data, size_t first, size_t last);

// The table refers to the key and text where they stand in data: the bytes must stay for as
// long as the table is read (TextTable::KeepSource).

// Stores the entry of the line data[first, last], if it is one, in the table.
void ParseTextLine(TextTable& table, const char* data, size_t first, size_t last);
// The same, into the launcher's table.
void ParseTextLine(const char* data, size_t first, size_t last);

// Parses every line of the resource data[0, size) into the table and brings its index up to
// date: the last step of loading.
void ParseTextData(TextTable& table, const char* data, size_t size);

// text without leading and trailing spaces and tabs, cut to 1023 characters, and with
// upperCase converted by _strupr (ASCII letters only).
std::string TrimText(const char* text, bool upperCase);
