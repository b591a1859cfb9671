// FakeDetectionResults.h: a DetectionResults over a table of keys and values, for tests of the
// interpreter. Values are integers, booleans or strings; a key holds one or several values, in
// index order. Every string it hands out comes from a counting allocator, so a test can tell
// that the interpreter gave every string back.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "HwSurvey.h"

class CountingAllocator : public Detection::Allocator {
 public:
  char* Allocate(std::size_t bytes) override {
    ++outstanding;
    return static_cast<char*>(std::malloc(bytes));
  }
  void Release(char* storage) override {
    if (!storage) return;
    --outstanding;
    std::free(storage);
  }
  long outstanding = 0;
};

class FakeDetectionResults : public Detection::DetectionResults {
 public:
  struct Value {
    enum Kind { Int, Bool, Text } kind;
    int number;
    std::string text;
    Value(int value) : kind(Int), number(value) {}
    Value(unsigned value) : kind(Int), number(static_cast<int>(value)) {}
    Value(bool value) : kind(Bool), number(value) {}
    Value(const char* value) : kind(Text), number(0), text(value) {}
  };
  struct Entry {
    std::string key;
    Value value;
  };

  FakeDetectionResults() = default;
  FakeDetectionResults(std::initializer_list<Entry> entries) { Add(entries); }
  virtual ~FakeDetectionResults() = default;

  // Adds each value at its key's next index.
  void Add(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) values_[e.key].push_back(e.value);
  }
  void Add(const std::string& key, const Value& value) { values_[key].push_back(value); }
  // Replaces all values of the key by one.
  void Set(const std::string& key, const Value& value) { values_[key] = {value}; }
  void Remove(const std::string& key) { values_.erase(key); }

  int GetInt(const char* key, unsigned index) override {
    return Find(key, index, Value::Int).number;
  }
  bool GetBool(const char* keyFormat, unsigned index, ...) override {
    va_list arguments;
    va_start(arguments, index);
    char key[512];
    std::vsnprintf(key, sizeof key, keyFormat, arguments);
    va_end(arguments);
    return Find(key, index, Value::Bool).number != 0;
  }
  Detection::String GetString(const char* key, unsigned index) override {
    return Detection::String(allocator, Find(key, index, Value::Text).text.c_str());
  }
  // The values of the key itself; for a key without values of its own, the most values that
  // one of its sub-keys holds ("modes" counts "modes/width").
  unsigned GetCount(const char* key) override {
    const auto found = values_.find(key);
    if (found != values_.end()) return static_cast<unsigned>(found->second.size());
    const std::string prefix = std::string(key) + "/";
    size_t most = 0;
    for (auto it = values_.lower_bound(prefix);
         it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      most = std::max(most, it->second.size());
    }
    return static_cast<unsigned>(most);
  }

  CountingAllocator allocator;

 private:
  const Value& Find(const char* key, unsigned index, Value::Kind kind) {
    const auto found = values_.find(key);
    if (found == values_.end() || index >= found->second.size() ||
        found->second[index].kind != kind) {
      throw Detection::ResultNotFoundException(Detection::String(allocator, key));
    }
    return found->second[index];
  }

  std::map<std::string, std::vector<Value>> values_;
};
