#include "text/lookup_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "text/text_lines.h"

namespace text_detail {

const char* FindFormat(const char* key, const ArgType* types, size_t count,
                       const long long* integers) {
  const char* text = g_textTable.Find(key);
  if (!text || !FormatMatches(text, std::strlen(text), types, count, integers)) return nullptr;
  return text;
}

std::string FormatText(const char* format, ...) {
  char buffer[kTextBufferSize];  // local: lookups on several threads share nothing
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (written < 0) return std::string();
  return std::string(buffer);
}

}  // namespace text_detail
