#include "text/text_lines.h"

#include <cstring>
#include <string_view>

#include "text/text_table.h"
#include "win32.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline void TrimSpan(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

// Copies [begin, end) into buffer, cut to what it holds, and upper-cases it; returns its length.
size_t CopyUpperCase(const char* begin, const char* end, char (&buffer)[kTextBufferSize]) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > kTextBufferSize - 1) length = kTextBufferSize - 1;
  std::memcpy(buffer, begin, length);
  buffer[length] = '\0';
  _strupr(buffer);
  return length;
}

}  // namespace

void SplitTextLines(const char* data, size_t size, TextLineHandler handler, void* context) {
  // Most bytes are above CR: one comparison rules them out as line ends.
  auto isLineEnd = [](char c) {
    return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n');
  };
  size_t i = 0;
  while (i < size) {
    while (i < size && isLineEnd(data[i])) ++i;
    if (i == size) break;
    const size_t first = i;
    while (i < size && !isLineEnd(data[i])) ++i;
    handler(context, first, i - 1);
  }
}

TextLine ReadTextLine(const char* data, size_t first, size_t last) {
  TextLine line;
  const char* begin = data + first;
  size_t length = last - first + 1;
  if (length > kTextBufferSize - 1) {
    length = kTextBufferSize - 1;
    line.cut = true;
  }
  if (const void* zero = std::memchr(begin, '\0', length)) {
    length = static_cast<size_t>(static_cast<const char*>(zero) - begin);
    line.zeroByte = true;
  }
  if (length >= 2 && begin[0] == '/' && begin[1] == '/') {
    line.kind = TextLine::Comment;
    return line;
  }
  const char* end = begin + length;
  const char* equals = static_cast<const char*>(std::memchr(begin, '=', length));
  if (!equals) {
    line.kind = TextLine::NoEquals;
    return line;
  }
  if (equals == end - 1) {
    line.kind = TextLine::EqualsLast;
    return line;
  }
  const char* keyEnd = equals;
  TrimSpan(begin, keyEnd);
  const char* text = equals + 1;
  TrimSpan(text, end);
  line.kind = TextLine::Entry;
  line.key = begin;
  line.keyLength = static_cast<size_t>(keyEnd - begin);
  line.text = text;
  line.textLength = static_cast<size_t>(end - text);
  return line;
}

void ParseTextLine(TextTable& table, const char* data, size_t first, size_t last) {
  const TextLine line = ReadTextLine(data, first, last);
  if (line.kind != TextLine::Entry) return;
  char key[kTextBufferSize];
  const size_t keyLength = CopyUpperCase(line.key, line.key + line.keyLength, key);
  table.Store(std::string_view(key, keyLength), std::string_view(line.text, line.textLength));
}

void ParseTextLine(const char* data, size_t first, size_t last) {
  ParseTextLine(g_textTable, data, first, last);
}

void ParseTextData(TextTable& table, const char* data, size_t size) {
  table.Reserve(size);
  SplitTextLines(data, size, [&table, data](size_t first, size_t last) {
    ParseTextLine(table, data, first, last);
  });
  table.UpdateIndex();  // from here on the table is only read, from any thread
}

std::string TrimText(const char* text, bool upperCase) {
  const char* begin = text;
  const char* end = text + std::strlen(text);
  TrimSpan(begin, end);
  if (upperCase) {
    char buffer[kTextBufferSize];
    return std::string(buffer, CopyUpperCase(begin, end, buffer));
  }
  const size_t length = static_cast<size_t>(end - begin);
  return std::string(begin, length < kTextBufferSize ? length : kTextBufferSize - 1);
}
