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
  FixedText(char* buffer, size_t size) : buffer_(buffer), room_(size - 1) { buffer_[0] = '\0'; }

  FixedText& operator<<(const char* text) { return Append(text, std::strlen(text)); }
  // As "%d" writes it.
  FixedText& operator<<(int value) {
    char digits[12];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return Append(digits, static_cast<size_t>(end.ptr - digits));
  }

 private:
  FixedText& Append(const char* text, size_t length) {
    if (length > room_ - length_) length = room_ - length_;
    std::memcpy(buffer_ + length_, text, length);
    length_ += length;
    buffer_[length_] = '\0';
    return *this;
  }

  char* buffer_;
  size_t room_;  // characters that fit before the terminating zero
  size_t length_ = 0;
};
