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
#pragma once

#include <cstddef>

enum class ArgType : unsigned char { Text, Integer, Real };

// One conversion of a format: the arguments it takes, in the order it takes them.
struct Conversion {
  size_t offset = 0;       // of its '%' in the format
  size_t length = 0;       // up to and including the conversion letter
  bool valid = false;
  unsigned argumentCount = 0;  // 0 for "%%"
  ArgType arguments[3] = {};   // '*' width, '*' precision, then the value
};

// Finds the next conversion at or after 'position' in format[0, length) and moves 'position'
// past it. Returns false when the format holds no further '%'.
bool NextConversion(const char* format, size_t length, size_t& position, Conversion& out);

// True when the format's conversions are all valid and take exactly 'count' arguments of the
// given types, in that order.
bool FormatMatches(const char* format, size_t length, const ArgType* types, size_t count);

// "text", "integer" or "real".
const char* ArgTypeName(ArgType type);
