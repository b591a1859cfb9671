// TextTable: the process-wide table of localised texts, key to text, both 8-bit strings.
//
// Keys compare byte for byte (case-sensitive). A key occurs at most once: storing it again
// replaces its text. The table is filled once at start-up (LoadTextTable) on the main thread
// and only read afterwards, from any thread, without a lock.
//
// Loading is on the launcher's start-up path, so the table keeps every key and text in one
// growing block of characters and finds keys through an open-addressing hash index. Storing
// only appends; the index takes in what was stored at the next lookup, all at once, which
// waits far less on memory than probing the index line by line. LoadTextTable brings the index
// up to date before it returns, so the lookups that follow, on any thread, only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TextTable {
 public:
  // Stores text under key; a later Store of the same key wins.
  void Store(std::string_view key, std::string_view text);
  // The same with the key's ASCII letters a to z upper-cased as they are copied (what _strupr
  // does under the "C" locale): the loader's one copy of a line's key.
  void StoreUpperCaseKey(std::string_view key, std::string_view text);
  // The zero-terminated text stored under key, or null. Valid until the next Store.
  const char* Find(std::string_view key) const;
  // The number of distinct keys.
  size_t size() const;
  // Brings the index up to date with everything stored.
  void UpdateIndex() const;
  // A hint before storing about that many bytes of keys and texts.
  void Reserve(size_t bytes);
  void Clear();

 private:
  // The key's characters, a zero, then the text's and a zero: the text follows its key.
  struct Entry {
    uint32_t hash, keyOffset, keyLength;
    uint32_t TextOffset() const { return keyOffset + keyLength + 1; }
  };
  struct Slot {
    uint32_t hash;
    uint32_t entry;  // index into entries_ plus one; 0 marks a free slot
  };

  static uint32_t Hash(std::string_view key);
  // Room for 'bytes' more characters; returns where they go (at used_).
  char* Extend(size_t bytes);
  // Completes the entry whose key (of that hash) Extend's caller has just written: the key's
  // zero, the text and its zero, and the entry itself.
  void AddEntry(uint32_t hash, size_t keyLength, std::string_view text);
  bool SameKey(const Entry& entry, std::string_view key) const;
  size_t FindSlot(std::string_view key, uint32_t hash) const;
  void IndexEntry(uint32_t entry) const;

  // Plain storage rather than a vector: growing it never writes the characters twice, and
  // the part not yet filled is never touched.
  std::unique_ptr<char[]> characters_;
  size_t used_ = 0, capacity_ = 0;
  std::vector<Entry> entries_;  // in the order stored; a replaced key's old entry stays
  // The index: its size is zero or a power of two, at most three quarters full.
  mutable std::vector<Slot> slots_;
  mutable size_t indexedEntries_ = 0;
  mutable size_t distinctKeys_ = 0;
};

// The launcher's one table: empty until LoadTextTable, emptied when the process ends. The
// launcher defines it among its static objects, in their order (app/StaticObjects.cpp); other
// programs of the text library get the one in text_table_instance.cpp.
extern TextTable g_textTable;
