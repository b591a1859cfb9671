// ResultSet.h: the detection results, key to values. A key holds one value or several (picked
// by index); values are kept as written and parsed when asked for, so a value that does not
// parse as the type asked for counts as missing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "HwSurvey.h"

class ResultSet : public Detection::DetectionResults {
 public:
  explicit ResultSet(Detection::Allocator& allocator) : m_allocator(allocator) {}
  virtual ~ResultSet() = default;

  // Adds a value at the key's next index.
  void Add(std::string_view key, std::string_view value);
  // Replaces every value of the keys that other holds with other's values.
  void Override(const ResultSet& other);
  size_t KeyCount() const { return m_values.size(); }
  // Every key and value, sorted by key, values in index order: "key = value" lines.
  std::string Dump() const;

  int GetInt(const char* key, unsigned index) override;
  bool GetBool(const char* keyFormat, unsigned index, ...) override;
  Detection::String GetString(const char* key, unsigned index) override;
  // The values of the key; for a key without values of its own, the most values that one of
  // its sub-keys holds.
  unsigned GetCount(const char* key) override;

 private:
  const std::string* Find(const char* key, unsigned index) const;
  [[noreturn]] void ThrowMissing(const char* key) const;

  Detection::Allocator& m_allocator;
  std::map<std::string, std::vector<std::string>, std::less<>> m_values;
};

// Value parsing. Integers: decimal or 0x hex, negative allowed, at most 32 bits. Booleans:
// true, false, 1, 0 (letters in any case).
bool ParseInt(const std::string& text, int* value);
bool ParseBool(const std::string& text, bool* value);
