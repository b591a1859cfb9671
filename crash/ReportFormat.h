// printf-style formatting for the crash report, safe in an exception filter: no heap, no
// locale, no lock. It knows what the report uses: the conversions d i u x X c s %, the flags
// '-' and '0', a field width and a precision for s (digits or '*'); 'l' and 'h' are accepted
// and ignored (int and long are both 32 bits here).
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes at most size - 1 characters and a terminating zero (size > 0); returns the length
// written.
size_t FormatReportText(char* buffer, size_t size, const char* format, va_list arguments);
size_t FormatReportTextWith(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
