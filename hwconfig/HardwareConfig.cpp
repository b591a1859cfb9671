/*
 * Turns lists and integers into the text that the profile functions store.
 */
#include "hwconfig/HardwareConfig.h"

#include <cstdio>

#include "win32.h"

BOOL JoinList(const char* section, const char* key, const std::vector<std::string>& items,
              const char* fileName) {
  std::string text;
  for (const std::string& item : items) {
    // Tests the text so far, not the position: {"", "a"} gives "a".
    if (!text.empty()) text += ", ";
    text += item;
  }
  return WritePrivateProfileStringA(section, key, text.c_str(), fileName);
}

std::string IntToText(int value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
