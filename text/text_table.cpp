#include "text/text_table.h"

#include <cstring>

// Four bytes at a time: hashing is a good part of the time spent loading.
uint32_t TextTable::Hash(std::string_view key) {
  const char* p = key.data();
  size_t left = key.size();
  uint32_t hash = 0x811C9DC5u ^ static_cast<uint32_t>(left);
  for (; left >= 4; p += 4, left -= 4) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    hash = (hash ^ word) * 0x9E3779B1u;
  }
  uint32_t tail = 0;
  for (size_t i = 0; i < left; ++i)  // byte by byte: a copy of unknown length is a call
    tail |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  hash = (hash ^ tail) * 0x85EBCA77u;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE3Du;
  return hash ^ (hash >> 16);
}

uint32_t TextTable::Append(std::string_view bytes) {
  const size_t offset = characters_.size();
  characters_.insert(characters_.end(), bytes.begin(), bytes.end());
  characters_.push_back('\0');
  return static_cast<uint32_t>(offset);
}

void TextTable::Store(std::string_view key, std::string_view text) {
  Entry entry;
  entry.hash = Hash(key);
  entry.keyOffset = Append(key);
  entry.keyLength = static_cast<uint32_t>(key.size());
  Append(text);
  entries_.push_back(entry);
}

bool TextTable::SameKey(const Entry& entry, std::string_view key) const {
  return entry.keyLength == key.size() &&
         std::memcmp(characters_.data() + entry.keyOffset, key.data(), key.size()) == 0;
}

size_t TextTable::FindSlot(std::string_view key, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0 || (slot.hash == hash && SameKey(entries_[slot.entry - 1], key)))
      return i;
  }
}

void TextTable::IndexEntry(uint32_t index) const {
  const Entry& entry = entries_[index];
  const std::string_view key(characters_.data() + entry.keyOffset, entry.keyLength);
  Slot& slot = slots_[FindSlot(key, entry.hash)];
  if (slot.entry == 0) ++distinctKeys_;
  slot = Slot{entry.hash, index + 1};  // entries come in the order stored: the later one wins
}

void TextTable::UpdateIndex() const {
  if (indexedEntries_ == entries_.size()) return;
  if (entries_.size() * 4 > slots_.size() * 3) {
    size_t capacity = 64;
    while (capacity * 3 < entries_.size() * 4) capacity *= 2;
    slots_.assign(capacity, Slot{0, 0});
    indexedEntries_ = 0;
    distinctKeys_ = 0;
  }
  for (size_t i = indexedEntries_; i < entries_.size(); ++i)
    IndexEntry(static_cast<uint32_t>(i));
  indexedEntries_ = entries_.size();
}

const char* TextTable::Find(std::string_view key) const {
  UpdateIndex();
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[FindSlot(key, Hash(key))];
  if (slot.entry == 0) return nullptr;
  return characters_.data() + entries_[slot.entry - 1].TextOffset();
}

size_t TextTable::size() const {
  UpdateIndex();
  return distinctKeys_;
}

// Every entry takes at least four bytes of the resource ("K=v" and a line end): reserving for
// that many costs address space only, never touching memory that loading does not fill.
void TextTable::Reserve(size_t bytes) {
  characters_.reserve(characters_.size() + bytes);
  entries_.reserve(entries_.size() + bytes / 4);
}

void TextTable::Clear() {
  characters_.clear();
  entries_.clear();
  slots_.clear();
  indexedEntries_ = 0;
  distinctKeys_ = 0;
}
