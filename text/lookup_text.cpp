#include "text/lookup_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "text/text_lines.h"

namespace text_detail {

std::optional<std::string_view> FindFormat(const char* key, const ArgType* types, size_t count,
                                           const long long* integers) {
  std::optional<std::string_view> text = g_textTable.Find(key);
  if (!text) return std::nullopt;
  // A format ends at its first zero byte, which only a text stored from elsewhere holds.
  if (const void* zero = std::memchr(text->data(), '\0', text->size()))
    text = text->substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text->data()));
  if (!FormatMatches(text->data(), text->size(), types, count, integers)) return std::nullopt;
  return text;
}

std::string FormatText(const char* format, size_t length, ...) {
  // The table's texts stand in the resource, without a zero after them: vsnprintf gets a
  // copy. Local buffers: lookups on several threads share nothing.
  char formatCopy[kTextBufferSize];
  std::string longFormat;  // only a text stored from elsewhere is this long
  const char* terminated = formatCopy;
  if (length < sizeof formatCopy) {
    std::memcpy(formatCopy, format, length);
    formatCopy[length] = '\0';
  } else {
    longFormat.assign(format, length);
    terminated = longFormat.c_str();
  }
  char buffer[kTextBufferSize];
  va_list arguments;
  va_start(arguments, length);
  const int written = std::vsnprintf(buffer, sizeof buffer, terminated, arguments);
  va_end(arguments);
  if (written < 0) return std::string();
  return std::string(buffer);
}

}  // namespace text_detail
