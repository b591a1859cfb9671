#include "ResultSet.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <strings.h>

void ResultSet::Add(std::string_view key, std::string_view value) {
  auto found = m_values.find(key);
  if (found == m_values.end()) found = m_values.emplace(std::string(key), std::vector<std::string>()).first;
  found->second.emplace_back(value);
}

void ResultSet::Override(const ResultSet& other) {
  for (const auto& entry : other.m_values) m_values[entry.first] = entry.second;
}

std::string ResultSet::Dump() const {
  size_t size = 0;
  for (const auto& entry : m_values) {
    for (const std::string& value : entry.second) size += entry.first.size() + value.size() + 4;
  }
  std::string dump;
  dump.reserve(size);
  for (const auto& entry : m_values) {
    for (const std::string& value : entry.second) {
      dump += entry.first;
      dump += " = ";
      dump += value;
      dump += '\n';
    }
  }
  return dump;
}

const std::string* ResultSet::Find(const char* key, unsigned index) const {
  const auto found = m_values.find(key);
  if (found == m_values.end() || index >= found->second.size()) return nullptr;
  return &found->second[index];
}

void ResultSet::ThrowMissing(const char* key) const {
  throw Detection::ResultNotFoundException(Detection::String(m_allocator, key));
}

int ResultSet::GetInt(const char* key, unsigned index) {
  const std::string* text = Find(key, index);
  int value = 0;
  if (!text || !ParseInt(*text, &value)) ThrowMissing(key);
  return value;
}

bool ResultSet::GetBool(const char* keyFormat, unsigned index, ...) {
  va_list arguments;
  va_start(arguments, index);
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, keyFormat, measure);
  va_end(measure);
  std::vector<char> key(length > 0 ? length + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(key.data(), key.size(), keyFormat, arguments);
  va_end(arguments);

  const std::string* text = Find(key.data(), index);
  bool value = false;
  if (!text || !ParseBool(*text, &value)) ThrowMissing(key.data());
  return value;
}

Detection::String ResultSet::GetString(const char* key, unsigned index) {
  const std::string* text = Find(key, index);
  if (!text) ThrowMissing(key);
  return Detection::String(m_allocator, text->c_str());
}

unsigned ResultSet::GetCount(const char* key) {
  const auto found = m_values.find(key);
  if (found != m_values.end()) return static_cast<unsigned>(found->second.size());
  // A key without values of its own counts the values of its sub-keys: "modes" counts the
  // modes listed under "modes/width", "modes/height" and "modes/bpp".
  const std::string prefix = std::string(key) + "/";
  size_t most = 0;
  for (auto it = m_values.lower_bound(prefix);
       it != m_values.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    most = std::max(most, it->second.size());
  }
  return static_cast<unsigned>(most);
}

bool ParseInt(const std::string& text, int* value) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) at = 1;
  int base = 10;
  if (text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  if (at >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    magnitude = magnitude * base + digit;
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (negative && magnitude > 0x80000000ull) return false;
  const uint32_t bits = negative ? static_cast<uint32_t>(0u - magnitude) : static_cast<uint32_t>(magnitude);
  *value = static_cast<int>(bits);
  return true;
}

bool ParseBool(const std::string& text, bool* value) {
  if (text == "1" || strcasecmp(text.c_str(), "true") == 0) {
    *value = true;
    return true;
  }
  if (text == "0" || strcasecmp(text.c_str(), "false") == 0) {
    *value = false;
    return true;
  }
  return false;
}
