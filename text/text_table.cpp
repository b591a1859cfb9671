#include "text/text_table.h"

#include <cstring>

namespace {

// The hash's steps, shared by Hash and by the copy that hashes as it upper-cases.
inline uint32_t HashStart(size_t length) { return 0x811C9DC5u ^ static_cast<uint32_t>(length); }
inline uint32_t HashWord(uint32_t hash, uint32_t word) { return (hash ^ word) * 0x9E3779B1u; }
inline uint32_t HashEnd(uint32_t hash, uint32_t tail) {
  hash = (hash ^ tail) * 0x85EBCA77u;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE3Du;
  return hash ^ (hash >> 16);
}

}  // namespace

// Four bytes at a time: hashing is a good part of the time spent loading.
uint32_t TextTable::Hash(std::string_view key) {
  const char* p = key.data();
  size_t left = key.size();
  uint32_t hash = HashStart(left);
  for (; left >= 4; p += 4, left -= 4) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    hash = HashWord(hash, word);
  }
  uint32_t tail = 0;
  for (size_t i = 0; i < left; ++i)  // byte by byte: a copy of unknown length is a call
    tail |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return HashEnd(hash, tail);
}

char* TextTable::Extend(size_t bytes) {
  if (capacity_ - used_ < bytes) {
    size_t capacity = capacity_ ? 2 * capacity_ : 4096;
    while (capacity - used_ < bytes) capacity *= 2;
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (used_) std::memcpy(larger.get(), characters_.get(), used_);
    characters_ = std::move(larger);
    capacity_ = capacity;
  }
  return characters_.get() + used_;
}

void TextTable::AddEntry(uint32_t hash, size_t keyLength, std::string_view text) {
  char* out = characters_.get() + used_;
  out[keyLength] = '\0';
  std::memcpy(out + keyLength + 1, text.data(), text.size());
  out[keyLength + 1 + text.size()] = '\0';
  entries_.push_back(Entry{hash, static_cast<uint32_t>(used_), static_cast<uint32_t>(keyLength)});
  used_ += keyLength + text.size() + 2;
}

void TextTable::Store(std::string_view key, std::string_view text) {
  std::memcpy(Extend(key.size() + text.size() + 2), key.data(), key.size());
  AddEntry(Hash(key), key.size(), text);
}

void TextTable::StoreUpperCaseKey(std::string_view key, std::string_view text) {
  char* out = Extend(key.size() + text.size() + 2);
  uint32_t hash = HashStart(key.size()), tail = 0;
  size_t i = 0;
  for (; i + 4 <= key.size(); i += 4) {  // four bytes at a time: flip bit 5 of each a to z
    uint32_t word;
    std::memcpy(&word, key.data() + i, 4);
    const uint32_t low7 = word & 0x7F7F7F7Fu;
    const uint32_t atLeastA = low7 + 0x1F1F1F1Fu;  // bit 7 set from 'a' (0x61) up
    const uint32_t aboveZ = low7 + 0x05050505u;    // bit 7 set from '{' (0x7B) up
    const uint32_t lower = ~word & (atLeastA ^ aboveZ) & 0x80808080u;  // ASCII bytes only
    word ^= lower >> 2;
    std::memcpy(out + i, &word, 4);
    hash = HashWord(hash, word);
  }
  for (size_t shift = 0; i < key.size(); ++i, shift += 8) {
    const char c = key[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    tail |= static_cast<uint32_t>(static_cast<unsigned char>(out[i])) << shift;
  }
  AddEntry(HashEnd(hash, tail), key.size(), text);  // the hash of the copied key
}

bool TextTable::SameKey(const Entry& entry, std::string_view key) const {
  return entry.keyLength == key.size() &&
         std::memcmp(characters_.get() + entry.keyOffset, key.data(), key.size()) == 0;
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
  const std::string_view key(characters_.get() + entry.keyOffset, entry.keyLength);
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
  // The slots are visited in no order: each is asked for well before it is used, so that the
  // waits for memory overlap.
  const size_t mask = slots_.size() - 1, ahead = 16;
  for (size_t i = indexedEntries_; i < entries_.size(); ++i) {
    if (i + ahead < entries_.size()) __builtin_prefetch(&slots_[entries_[i + ahead].hash & mask], 1);
    IndexEntry(static_cast<uint32_t>(i));
  }
  indexedEntries_ = entries_.size();
}

const char* TextTable::Find(std::string_view key) const {
  UpdateIndex();
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[FindSlot(key, Hash(key))];
  if (slot.entry == 0) return nullptr;
  return characters_.get() + entries_[slot.entry - 1].TextOffset();
}

size_t TextTable::size() const {
  UpdateIndex();
  return distinctKeys_;
}

// Every entry takes at least four bytes of the resource ("K=v" and a line end): reserving for
// that many costs address space only, never touching memory that loading does not fill.
void TextTable::Reserve(size_t bytes) {
  Extend(bytes);
  entries_.reserve(entries_.size() + bytes / 4);
}

void TextTable::Clear() {
  used_ = 0;
  entries_.clear();
  slots_.clear();
  indexedEntries_ = 0;
  distinctKeys_ = 0;
}
