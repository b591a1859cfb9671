#include "text/text_format.h"

#include <cstring>

namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a width or a precision: digits, kept up to kLargestFieldCount + 1 so that no count
// overflows, or a '*' that takes an integer argument. True for a '*'.
bool ReadCount(const char* format, size_t length, size_t& i, Conversion& out, size_t& count) {
  if (i < length && format[i] == '*') {
    out.arguments[out.argumentCount++] = ArgType::Integer;
    ++i;
    return true;
  }
  for (; i < length && IsDigit(format[i]); ++i) {
    count = count * 10 + static_cast<size_t>(format[i] - '0');
    if (count > kLargestFieldCount) count = kLargestFieldCount + 1;
  }
  return false;
}

// Whether a count that a '*' reads from an int fits: a negative width is a left-aligned one
// of its magnitude, a negative precision counts as none.
const long long kLargestCount = static_cast<long long>(kLargestFieldCount);
bool StarWidthFits(long long value) { return value >= -kLargestCount && value <= kLargestCount; }
bool StarPrecisionFits(long long value) { return value <= kLargestCount; }

enum class LengthModifier { None, Short, Char, Long, Other };

LengthModifier ReadLengthModifier(const char* format, size_t length, size_t& i) {
  if (i >= length) return LengthModifier::None;
  switch (format[i]) {
    case 'h':
      ++i;
      if (i < length && format[i] == 'h') {
        ++i;
        return LengthModifier::Char;
      }
      return LengthModifier::Short;
    case 'l':
      ++i;
      if (i < length && format[i] == 'l') {
        ++i;
        return LengthModifier::Other;  // 64-bit: never matches a 32-bit argument
      }
      return LengthModifier::Long;
    case 'L': case 'j': case 'z': case 't': case 'q': case 'I':
      ++i;
      return LengthModifier::Other;
    default:
      return LengthModifier::None;
  }
}

// The value's type for a conversion letter under a length modifier; false when invalid.
bool ValueType(char letter, LengthModifier modifier, ArgType& type) {
  if (modifier == LengthModifier::Other) return false;
  switch (letter) {
    case 's':
      type = ArgType::Text;
      return modifier == LengthModifier::None;
    case 'c':
      type = ArgType::Integer;
      return modifier == LengthModifier::None;
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
      type = ArgType::Integer;
      return true;
    case 'f': case 'e': case 'g': case 'E': case 'G':
      type = ArgType::Real;
      return modifier == LengthModifier::None || modifier == LengthModifier::Long;
    default:
      return false;
  }
}

}  // namespace

bool NextConversion(const char* format, size_t length, size_t& position, Conversion& out) {
  if (position >= length) return false;
  const void* percent = std::memchr(format + position, '%', length - position);
  if (!percent) {
    position = length;
    return false;
  }
  out = Conversion();
  out.offset = static_cast<size_t>(static_cast<const char*>(percent) - format);
  size_t i = out.offset + 1;
  if (i < length && format[i] == '%') {
    out.valid = true;
    out.length = 2;
    position = i + 1;
    return true;
  }
  while (i < length && IsFlag(format[i])) ++i;
  out.starWidth = ReadCount(format, length, i, out, out.width);
  if (i < length && format[i] == '.') {
    ++i;
    out.starPrecision = ReadCount(format, length, i, out, out.precision);
  }
  const LengthModifier modifier = ReadLengthModifier(format, length, i);
  ArgType type = ArgType::Integer;
  if (i < length && ValueType(format[i], modifier, type)) {
    out.arguments[out.argumentCount++] = type;
    out.valid = true;
  }
  if (i < length) ++i;  // the letter belongs to the conversion, valid or not
  out.length = i - out.offset;
  position = i;
  return true;
}

bool FormatMatches(const char* format, size_t length, const ArgType* types, size_t count,
                   const long long* integers) {
  size_t position = 0, used = 0;
  Conversion conversion;
  while (NextConversion(format, length, position, conversion)) {
    if (!conversion.valid || conversion.TooWide()) return false;
    if (used + conversion.argumentCount > count) return false;
    for (unsigned a = 0; a < conversion.argumentCount; ++a)
      if (conversion.arguments[a] != types[used + a]) return false;
    if (integers) {
      size_t star = used;
      if (conversion.starWidth && !StarWidthFits(integers[star++])) return false;
      if (conversion.starPrecision && !StarPrecisionFits(integers[star])) return false;
    }
    used += conversion.argumentCount;
  }
  return true;  // arguments beyond the last conversion are ignored, as vsprintf ignores them
}

const char* ArgTypeName(ArgType type) {
  switch (type) {
    case ArgType::Text: return "text";
    case ArgType::Integer: return "integer";
    case ArgType::Real: return "real";
  }
  return "?";
}
