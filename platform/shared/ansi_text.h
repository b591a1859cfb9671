// What the framework and the Linux layer both do with the programs' 8-bit text, which is
// Windows-1252: its code points, UTF-8 for the terminal and the toolkit, and the form a
// message box takes in the terminal.
#pragma once

#include <string>

namespace zrt {

// Windows-1252 code points of the bytes 0x80 to 0x9F (the five bytes the code page leaves
// undefined map to themselves, as the system's conversion does); the other bytes are Latin-1.
inline constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline unsigned CodePointOfAnsi(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

// The byte of a code point, or '?' when the code page has none.
inline char AnsiOfCodePoint(unsigned code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (unsigned i = 0; i < 32; ++i) {
    if (kCp1252High[i] == code) return static_cast<char>(0x80 + i);
  }
  return '?';
}

inline std::string Utf8FromAnsi(const std::string& text) {
  std::string utf8;
  for (unsigned char byte : text) {
    const unsigned code = CodePointOfAnsi(byte);
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

// What the terminal asks of a box: the answers that fit it.
inline std::string TerminalBoxPrompt(bool yesNo) {
  return yesNo ? "type YES or NO: " : "type OK: ";
}

// A message box as the terminal shows it (still 8-bit text): the caption, each line of the
// text ('\n' breaks lines) behind a bar, and the question that asks for the answer.
inline std::string TerminalBoxForm(const std::string& caption, const std::string& text,
                                   bool yesNo) {
  std::string shown = "\n+-- " + caption + " --\n";
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    shown += "| " + text.substr(start, end == std::string::npos ? end : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  shown += "+-- " + TerminalBoxPrompt(yesNo);
  return shown;
}

}  // namespace zrt
