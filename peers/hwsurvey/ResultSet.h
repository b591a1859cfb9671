// ResultSet.h: the detection results, key to values. A key holds one value or several (picked
// by index); values are kept as written and parsed when asked for, so a value that does not
// parse as the type asked for counts as missing.
//
// A results file may list tens of thousands of values: their characters are kept one after
// another in large blocks (each zero-terminated), and the keys hold views of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HwSurvey.h"

class ResultSet : public Detection::DetectionResults {
 public:
  explicit ResultSet(Detection::Allocator& allocator) : allocator_(allocator) {}
  virtual ~ResultSet() = default;
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // Adds a value at the key's next index.
  void Add(std::string_view key, std::string_view value);
  // Replaces every value of the keys that other holds with other's values, which are moved
  // here rather than copied (a results file may hold tens of thousands).
  void Override(ResultSet&& other);
  size_t KeyCount() const { return values_.size(); }
  // Every key and value, sorted by key, values in index order: "key = value" lines.
  std::string Dump() const;
  // The same text written into out, which has room for DumpSize() characters (no zero).
  size_t DumpSize() const;
  void DumpTo(char* out) const;

  int GetInt(const char* key, unsigned index) override;
  bool GetBool(const char* keyFormat, unsigned index, ...) override;
  Detection::String GetString(const char* key, unsigned index) override;
  // The values of the key; for a key without values of its own, the most values that one of
  // its sub-keys holds.
  unsigned GetCount(const char* key) override;

 private:
  using Values = std::vector<std::string_view>;
  // A zero-terminated copy of the text in the set's blocks.
  std::string_view Keep(std::string_view text);
  // The values of the key, created empty when it has none.
  Values& ValuesOf(std::string_view key);
  const Values* Lookup(std::string_view key) const;
  const std::string_view* Find(const char* key, unsigned index) const;
  [[noreturn]] void ThrowMissing(const char* key) const;

  Detection::Allocator& allocator_;
  // Sorted for the dump and for the sub-keys of a key; a results file may hold tens of
  // thousands of values under a few thousand keys, which share long prefixes, so exact lookups
  // go through a hash index of the same entries (map entries never move).
  std::map<std::string, Values, std::less<>> values_;
  std::unordered_map<std::string_view, Values*> index_;
  // The keys added to last: a file lists the values of a few keys by turns (a display mode's
  // width, height and depth), so most lines find their key here without hashing it.
  struct Recent {
    std::string_view key;
    Values* values = nullptr;
  };
  static constexpr unsigned kRecentKeys = 4;
  Recent recent_[kRecentKeys];
  unsigned recentNext_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t blockRoom_ = 0;  // characters left in the last block
  char* blockEnd_ = nullptr;
};

// Value parsing. Integers: decimal or 0x hex, negative allowed, at most 32 bits. Booleans:
// true, false, 1, 0 (letters in any case).
bool ParseInt(std::string_view text, int* value);
bool ParseBool(std::string_view text, bool* value);
