/*
 * Appends header and key lines to one growing text; names and values pass through AsWritten first,
 * so each call adds exactly one line.
 */
#include "hwconfig/ConfigText.h"

std::string ConfigText::AsWritten(std::string_view text) {
  std::string written(text);
  for (char& c : written)
    if (c == '\r' || c == '\n') c = ' ';
  return written;
}

void ConfigText::Section(std::string_view name) {
  text_.append("[").append(AsWritten(name)).append("]\r\n");
}

void ConfigText::Key(std::string_view key, std::string_view value) {
  text_.append(AsWritten(key)).append("=").append(AsWritten(value)).append("\r\n");
}
