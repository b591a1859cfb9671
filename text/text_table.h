// TextTable: the process-wide table of localised texts, key to text, both 8-bit strings.
//
// Keys compare byte for byte (case-sensitive). A key occurs at most once: storing it again
// replaces its text. The table is filled once at start-up (LoadTextTable) on the main thread
// and only read afterwards, from any thread, without a lock.
//
// Loading is on the launcher's start-up path, and most of a fresh table's cost is the first
// touch of the memory it fills. So the loader's entries are not copied: each refers to its key
// and text where they stand in the resource's bytes, which the table keeps alive (KeepSource),
// and a key whose letters the format upper-cases is compared as upper-cased. Keys are found
// through an open-addressing hash index. Storing only appends; the index takes in what was
// stored at the next lookup, all at once, which waits far less on memory than probing the
// index line by line. LoadTextTable brings the index up to date before it returns, so the
// lookups that follow, on any thread, only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class TextTable {
 public:
  // Stores a copy of text under a copy of key; a later Store of the same key wins.
  void Store(std::string_view key, std::string_view text);
  // Stores text under key with the key's ASCII letters a to z upper-cased (what _strupr does
  // under the "C" locale), copying neither: the table refers to both where they stand, so
  // their bytes must stay for as long as the table is read (KeepSource).
  void StoreUpperCaseKey(std::string_view key, std::string_view text);
  // Keeps source, the owner of bytes that StoreUpperCaseKey refers to, until Clear or the
  // table's end.
  void KeepSource(std::shared_ptr<const void> source);
  // The text stored under key, or nothing. Valid until the next Store or Clear.
  std::optional<std::string_view> Find(std::string_view key) const;
  // The number of distinct keys.
  size_t size() const;
  // Brings the index up to date with everything stored.
  void UpdateIndex() const;
  // A hint before storing the entries of about that many bytes of resource.
  void Reserve(size_t bytes);
  void Clear();

 private:
  struct Entry {
    uint32_t hash;
    uint32_t keyLength : 31;
    uint32_t upperCaseKey : 1;  // the stored key is key's bytes upper-cased
    uint32_t textLength;
    const char* key;
    const char* text;
  };
  struct Slot {
    uint32_t hash;
    uint32_t entry;  // index into entries_ plus one; 0 marks a free slot
  };

  static uint32_t Hash(std::string_view key);
  static uint32_t UpperCaseHash(std::string_view key);
  void Add(uint32_t hash, std::string_view key, bool upperCaseKey, std::string_view text);
  // The slot of the key of that length at key, upper-cased first where asked: the slot that
  // holds it, or the free slot where it would go.
  size_t FindSlot(const char* key, size_t length, bool upperCase, uint32_t hash) const;
  void IndexEntry(uint32_t entry) const;

  std::vector<Entry> entries_;  // in the order stored; a replaced key's old entry stays
  std::vector<std::unique_ptr<char[]>> copies_;  // what Store copied
  std::vector<std::shared_ptr<const void>> sources_;
  // The index: its size is zero or a power of two, at most three quarters full.
  mutable std::vector<Slot> slots_;
  mutable size_t indexedEntries_ = 0;
  mutable size_t distinctKeys_ = 0;
};

// The launcher's one table: empty until LoadTextTable, emptied when the process ends. The
// launcher defines it among its static objects, in their order (app/StaticObjects.cpp); other
// programs of the text library get the one in text_table_instance.cpp.
extern TextTable g_textTable;
