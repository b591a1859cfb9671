// Conversions of the printf-style texts in the text table.
//
// A stored text is used as a format with the caller's arguments. A localised resource library
// may hold a text whose conversions do not fit those arguments, so both the lookup and the
// text-table checker read a text's conversions with the scanner below before anything formats.
//
// Accepted: %s (text); %d %i %u %x %X %o %c (integer, with the length modifiers h, hh or l);
// %f %e %g %E %G (real, with an optional l); %% (a literal percent sign). Flags "-+ #0", a
// width and a precision are allowed; a '*' width or precision takes an integer argument of its
// own, before the value. Everything else (%n, %p, positional arguments, wide or 64-bit
// arguments, a lone '%' at the end) is invalid: such a text is never used as a format.
//
// A width or precision above 1023 cannot fit the 1023-character result, and the C library
// would still produce every padding character or digit of it (a precision of 500000000 takes
// seconds and gigabytes), so such a conversion does not fit either. A '*' takes its count from
// an argument: the lookup checks that value before formatting.
//
// A text may show fewer arguments than the caller passes: vsprintf ignores the excess, so the
// lookup formats it (the checker warns). It may never take more, nor one of another type.
#pragma once

#include <cstddef>

// The largest width or precision that can fit a result.
inline constexpr size_t kLargestFieldCount = 1023;

enum class ArgType : unsigned char { Text, Integer, Real };

// One conversion of a format: the arguments it takes, in the order it takes them.
struct Conversion {
  size_t offset = 0;       // of its '%' in the format
  size_t length = 0;       // up to and including the conversion letter
  bool valid = false;
  unsigned argumentCount = 0;  // 0 for "%%"
  ArgType arguments[3] = {};   // '*' width, '*' precision, then the value
  // Written counts, kLargestFieldCount + 1 for any larger one; 0 when absent or '*'.
  size_t width = 0;
  size_t precision = 0;
  bool starWidth = false;      // arguments[0] is the width
  bool starPrecision = false;  // arguments[starWidth ? 1 : 0] is the precision

  bool TooWide() const { return width > kLargestFieldCount || precision > kLargestFieldCount; }
};

// Finds the next conversion at or after 'position' in format[0, length) and moves 'position'
// past it. Returns false when the format holds no further '%'.
bool NextConversion(const char* format, size_t length, size_t& position, Conversion& out);

// True when the format's conversions are all valid, fit the result, and take at most 'count'
// arguments, of the given types in that order. When 'integers' is given, it holds the value of
// each integer argument (as the int that a '*' reads) at its index, and every '*' count taken
// from it must fit the result too.
bool FormatMatches(const char* format, size_t length, const ArgType* types, size_t count,
                   const long long* integers = nullptr);

// "text", "integer" or "real".
const char* ArgTypeName(ArgType type);
