#include "peers/hwsurvey/ResultSet.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <utility>

ResultSet::Values& ResultSet::ValuesOf(std::string_view key) {
  const auto indexed = index_.find(key);
  if (indexed != index_.end()) return *indexed->second;
  auto entry = values_.emplace(std::string(key), Values()).first;
  index_.emplace(entry->first, &entry->second);
  return entry->second;
}

const ResultSet::Values* ResultSet::Lookup(std::string_view key) const {
  const auto indexed = index_.find(key);
  return indexed == index_.end() ? nullptr : indexed->second;
}

std::string_view ResultSet::Keep(std::string_view text) {
  const size_t kBlockSize = 65536;
  if (text.size() + 1 > blockRoom_) {
    const size_t size = std::max(kBlockSize, text.size() + 1);
    blocks_.emplace_back(new char[size]);
    blockEnd_ = blocks_.back().get();
    blockRoom_ = size;
  }
  char* kept = blockEnd_;
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  blockEnd_ += text.size() + 1;
  blockRoom_ -= text.size() + 1;
  return std::string_view(kept, text.size());
}

void ResultSet::Add(std::string_view key, std::string_view value) {
  for (const Recent& recent : recent_) {
    if (recent.values && recent.key == key) {
      recent.values->push_back(Keep(value));
      return;
    }
  }
  Values& values = ValuesOf(key);
  const auto entry = index_.find(key);  // the key's own characters, which stay in place
  recent_[recentNext_++ % kRecentKeys] = {entry->first, &values};
  values.push_back(Keep(value));
}

void ResultSet::Override(ResultSet&& other) {
  for (auto& entry : other.values_) ValuesOf(entry.first) = std::move(entry.second);
  for (Recent& recent : other.recent_) recent = Recent();
  other.index_.clear();
  other.values_.clear();
  // The values moved here still point into the other set's blocks, which come along.
  for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
  other.blocks_.clear();
  other.blockRoom_ = 0;
  other.blockEnd_ = nullptr;
}

std::string ResultSet::Dump() const {
  std::string dump(DumpSize(), '\0');
  DumpTo(&dump[0]);
  return dump;
}

size_t ResultSet::DumpSize() const {
  size_t size = 0;
  for (const auto& entry : values_) {
    for (std::string_view value : entry.second) size += entry.first.size() + value.size() + 4;
  }
  return size;
}

// Tens of thousands of lines: the text is filled by copies into storage sized beforehand.
void ResultSet::DumpTo(char* out) const {
  auto put = [&out](const char* text, size_t length) {
    std::memcpy(out, text, length);
    out += length;
  };
  for (const auto& entry : values_) {
    for (std::string_view value : entry.second) {
      put(entry.first.data(), entry.first.size());
      put(" = ", 3);
      put(value.data(), value.size());
      *out++ = '\n';
    }
  }
}

const std::string_view* ResultSet::Find(const char* key, unsigned index) const {
  const Values* values = Lookup(key);
  if (!values || index >= values->size()) return nullptr;
  return &(*values)[index];
}

void ResultSet::ThrowMissing(const char* key) const {
  throw Detection::ResultNotFoundException(Detection::String(allocator_, key));
}

int ResultSet::GetInt(const char* key, unsigned index) {
  const std::string_view* text = Find(key, index);
  int value = 0;
  if (!text || !ParseInt(*text, &value)) ThrowMissing(key);
  return value;
}

bool ResultSet::GetBool(const char* keyFormat, unsigned index, ...) {
  va_list arguments;
  va_start(arguments, index);
  va_list measure;
  // vsnprintf uses up its argument list, so the measuring pass gets a copy and the writing pass
  // the original.
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, keyFormat, measure);
  va_end(measure);
  std::vector<char> key(length > 0 ? length + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(key.data(), key.size(), keyFormat, arguments);
  va_end(arguments);

  const std::string_view* text = Find(key.data(), index);
  bool value = false;
  if (!text || !ParseBool(*text, &value)) ThrowMissing(key.data());
  return value;
}

Detection::String ResultSet::GetString(const char* key, unsigned index) {
  const std::string_view* text = Find(key, index);
  if (!text) ThrowMissing(key);
  return Detection::String(allocator_, text->data());  // kept zero-terminated
}

unsigned ResultSet::GetCount(const char* key) {
  if (const Values* values = Lookup(key)) return static_cast<unsigned>(values->size());
  // A key without values of its own counts the values of its sub-keys: "modes" counts the
  // modes listed under "modes/width", "modes/height" and "modes/bpp".
  const std::string prefix = std::string(key) + "/";
  size_t most = 0;
  for (auto it = values_.lower_bound(prefix);
       it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    most = std::max(most, it->second.size());
  }
  return static_cast<unsigned>(most);
}

// Takes an optional sign, then decimal or 0x digits up to the very end of the text; on failure the
// output is left alone.
bool ParseInt(std::string_view text, int* value) {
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
    // Checked at each digit, so the 64-bit product cannot overflow.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (negative && magnitude > 0x80000000ull) return false;
  // Values above 0x7FFFFFFF keep their 32 bits: 4294967295 and -1 both become -1.
  const uint32_t bits = negative ? static_cast<uint32_t>(0u - magnitude) : static_cast<uint32_t>(magnitude);
  *value = static_cast<int>(bits);
  return true;
}

bool ParseBool(std::string_view text, bool* value) {
  auto is = [text](const char* word) {
    // The lengths must agree first, so that "tr" does not pass for "true"; case is ignored.
    return text.size() == std::strlen(word) && strncasecmp(text.data(), word, text.size()) == 0;
  };
  if (text == "1" || is("true")) {
    *value = true;
    return true;
  }
  if (text == "0" || is("false")) {
    *value = false;
    return true;
  }
  return false;
}
