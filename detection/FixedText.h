// FixedText: a text built in a fixed buffer piece by piece, always zero-terminated and cut to
// the buffer as snprintf cuts it. The checks build an adapter key before every query and a
// mode text for every display mode, thousands per run; snprintf's reading of its format was
// the largest part of the display-mode check.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>

class FixedText {
 public:
  FixedText(char* buffer, size_t size) : m_buffer(buffer), m_room(size - 1) { m_buffer[0] = '\0'; }

  FixedText& operator<<(const char* text) { return Append(text, std::strlen(text)); }
  // As "%d" writes it.
  FixedText& operator<<(int value) {
    char digits[12];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return Append(digits, static_cast<size_t>(end.ptr - digits));
  }

 private:
  FixedText& Append(const char* text, size_t length) {
    if (length > m_room - m_length) length = m_room - m_length;
    std::memcpy(m_buffer + m_length, text, length);
    m_length += length;
    m_buffer[m_length] = '\0';
    return *this;
  }

  char* m_buffer;
  size_t m_room;  // characters that fit before the terminating zero
  size_t m_length = 0;
};
