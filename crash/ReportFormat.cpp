/*
 * Turns a printf-style format and its arguments into text in the caller's buffer, one character at
 * a time, with only the stack as working space. FormatReportText walks the format and hands each
 * '%' to ParseSpec, which reads flags, width and precision and stops at the conversion letter. The
 * converted text then goes through PutField into a BoundedWriter, which drops what does not fit.
 * Both parsing steps draw on one argument list, because a '*' takes its int from it before the
 * value itself is taken.
 */
#include "crash/ReportFormat.h"

namespace {

// Keeps length_ at or below last_, so the final slot is always left for Finish's zero. A size of 0
// would wrap last_ to a huge value, which is why FormatReportText returns before it builds one.
class BoundedWriter {
 public:
  BoundedWriter(char* buffer, size_t size) : buffer_(buffer), last_(size - 1) {}
  void Put(char c) {
    if (length_ < last_) buffer_[length_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  size_t Finish() {
    buffer_[length_] = 0;
    return length_;
  }

 private:
  char* buffer_;
  size_t last_;
  size_t length_ = 0;
};

struct FieldSpec {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  // Negative means no precision was given, and StringLength then reads up to the terminator.
  int precision = -1;
};

// Writes text of the given length into its field.
void PutField(BoundedWriter& out, const FieldSpec& spec, const char* text, int length,
              bool numeric) {
  // Counted with the sign still in length: -42 under "%05d" has length 3 and padding 2, which
  // gives "-0042".
  const int padding = spec.width > length ? spec.width - length : 0;
  if (spec.leftAlign) {
    for (int i = 0; i < length; ++i) out.Put(text[i]);
    out.Repeat(' ', padding);
    return;
  }
  const bool zeros = spec.zeroPad && numeric;
  if (zeros && length > 0 && text[0] == '-') {  // the sign goes before the zeros
    out.Put('-');
    ++text;
    --length;
  }
  out.Repeat(zeros ? '0' : ' ', padding);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
}

// Returns the length and writes no terminator. A 32-bit value has at most ten decimal digits,
// eleven characters with the sign, so the caller's 16 are enough.
int NumberText(char* digits, unsigned long value, unsigned base, bool upper, bool negative) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[12];
  int count = 0;
  do {
    reversed[count++] = symbols[value % base];
    value /= base;
  } while (value != 0);
  int length = 0;
  if (negative) digits[length++] = '-';
  while (count > 0) digits[length++] = reversed[--count];
  return length;
}

// The limit is tested before the character is read, so a text cut by a precision needs no
// terminator.
int StringLength(const char* text, int limit) {
  int length = 0;
  while ((limit < 0 || length < limit) && text[length]) ++length;
  return length;
}

const char* ParseSpec(const char* p, FieldSpec& spec, va_list& arguments) {
  for (;; ++p) {
    if (*p == '-') spec.leftAlign = true;
    else if (*p == '0') spec.zeroPad = true;
    else break;
  }
  if (*p == '*') {
    spec.width = va_arg(arguments, int);
    if (spec.width < 0) {
      spec.leftAlign = true;
      spec.width = -spec.width;
    }
    ++p;
  }
  for (; *p >= '0' && *p <= '9'; ++p) spec.width = spec.width * 10 + (*p - '0');
  if (*p == '.') {
    spec.precision = 0;
    if (*++p == '*') {
      spec.precision = va_arg(arguments, int);
      ++p;
    }
    for (; *p >= '0' && *p <= '9'; ++p) spec.precision = spec.precision * 10 + (*p - '0');
  }
  while (*p == 'l' || *p == 'h') ++p;
  return p;
}

}  // namespace

size_t FormatReportText(char* buffer, size_t size, const char* format, va_list arguments) {
  if (size == 0) return 0;
  BoundedWriter out(buffer, size);
  va_list args;
  // The copy is a true local va_list that can be passed by reference; where va_list is an array
  // type, the parameter is only a pointer.
  va_copy(args, arguments);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    FieldSpec spec;
    p = ParseSpec(p + 1, spec, args);
    char digits[16];
    switch (*p) {
      case 'd':
      case 'i': {
        const long value = va_arg(args, long);
        // Negated as unsigned, so -2147483648 gives 2147483648 without signed overflow.
        const unsigned long magnitude =
            value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        PutField(out, spec, digits, NumberText(digits, magnitude, 10, false, value < 0), true);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long value = va_arg(args, unsigned long);
        const unsigned base = *p == 'u' ? 10 : 16;
        PutField(out, spec, digits, NumberText(digits, value, base, *p == 'X', false), true);
        break;
      }
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        PutField(out, spec, digits, 1, false);
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        PutField(out, spec, text, StringLength(text, spec.precision), false);
        break;
      }
      case '%':
        out.Put('%');
        break;
      default:  // an unknown conversion is written as it stands
        out.Put('%');
        if (!*p) --p;  // a '%' at the very end: stop at the terminator
        else out.Put(*p);
        break;
    }
  }
  va_end(args);
  return out.Finish();
}

size_t FormatReportTextWith(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatReportText(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
