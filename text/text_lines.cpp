#include "text/text_lines.h"

#include <cstdint>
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
  // One place is kept for the zero that _strupr needs: 1500 characters are cut to 1023.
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
    // Line ends at the very end of the data bring i to size, and no empty line is reported.
    if (i == size) break;
    const size_t first = i;
    while (i < size && !isLineEnd(data[i])) ++i;
    // The last index is inclusive: for "AB" and a line feed the handler gets 0 and 1.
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
  // Only the characters left after the cut are searched, so a zero byte beyond them goes
  // unreported.
  if (const void* zero = std::memchr(begin, '\0', length)) {
    length = static_cast<size_t>(static_cast<const char*>(zero) - begin);
    line.zeroByte = true;
  }
  // Nothing is trimmed yet, so a blank before the slashes makes the line no comment.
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
  // Tested before trimming: "K=" is skipped, while "K= " goes on and becomes an entry with an
  // empty text.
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
  // The table refers to the key and compares it upper-cased: the same key as _strupr makes of
  // a copy, without the copy.
  table.StoreUpperCaseKey(std::string_view(line.key, line.keyLength),
                          std::string_view(line.text, line.textLength));
}

void ParseTextLine(const char* data, size_t first, size_t last) {
  ParseTextLine(g_textTable, data, first, last);
}

namespace {

// Four bytes of data at p (unaligned).
inline uint32_t Word(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Whether any byte of the word is below 14 (CR, LF, a zero byte among them) or is '=': the
// bytes the scan of a line stops at, tested four at a time.
inline bool MayHoldStop(uint32_t word) {
  const uint32_t below14 = (word - 0x0E0E0E0Eu) & ~word & 0x80808080u;
  const uint32_t equals = word ^ 0x3D3D3D3Du;
  return (below14 | ((equals - 0x01010101u) & ~equals & 0x80808080u)) != 0;
}

// One line found by the scan: its end (the index of its line end, or size), the index of its
// first '=' (or npos) and whether it holds a zero byte.
struct ScannedLine {
  size_t end;
  size_t equals = static_cast<size_t>(-1);
  bool zeroByte = false;
};

ScannedLine ScanLine(const char* data, size_t i, size_t size) {
  ScannedLine line{size};
  for (;;) {
    while (i + 4 <= size && !MayHoldStop(Word(data + i))) i += 4;
    const size_t stop = i + 4 <= size ? i + 4 : size;
    for (; i < stop; ++i) {
      const char c = data[i];
      if (c == '\r' || c == '\n') {
        line.end = i;
        return line;
      }
      if (c == '=' && line.equals == static_cast<size_t>(-1)) line.equals = i;
      if (c == '\0') line.zeroByte = true;
    }
    if (i == size) return line;
  }
}

}  // namespace

// One pass over the data finds each line's end and its first '=' together, and the line is
// stored from what the pass found, as ParseTextLine would store it. Lines that ParseTextLine
// cuts (longer than 1023 characters, or with a zero byte) go through ParseTextLine itself.
void ParseTextData(TextTable& table, const char* data, size_t size) {
  table.Reserve(size);
  size_t i = 0;
  while (i < size) {
    if (data[i] == '\r' || data[i] == '\n') {
      ++i;
      continue;
    }
    const size_t first = i;
    const ScannedLine line = ScanLine(data, i, size);
    i = line.end;
    const size_t length = line.end - first;
    if (length > kTextBufferSize - 1 || line.zeroByte) {
      ParseTextLine(table, data, first, line.end - 1);
      continue;
    }
    const char* begin = data + first;
    const char* end = data + line.end;
    if (length >= 2 && begin[0] == '/' && begin[1] == '/') continue;  // a comment
    if (line.equals == static_cast<size_t>(-1) || line.equals == line.end - 1) continue;
    const char* keyEnd = data + line.equals;
    TrimSpan(begin, keyEnd);
    const char* text = data + line.equals + 1;
    TrimSpan(text, end);
    table.StoreUpperCaseKey(std::string_view(begin, static_cast<size_t>(keyEnd - begin)),
                            std::string_view(text, static_cast<size_t>(end - text)));
  }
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
