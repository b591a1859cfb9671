#include "text/text_table.h"

#include <cstring>

namespace {

// The hash's steps, shared by Hash and by the hash of an upper-cased key.
inline uint32_t HashStart(size_t length) { return 0x811C9DC5u ^ static_cast<uint32_t>(length); }
inline uint32_t HashWord(uint32_t hash, uint32_t word) { return (hash ^ word) * 0x9E3779B1u; }
inline uint32_t HashEnd(uint32_t hash, uint32_t tail) {
  hash = (hash ^ tail) * 0x85EBCA77u;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE3Du;
  return hash ^ (hash >> 16);
}

inline uint32_t Word(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// The four bytes with each a to z upper-cased: bit 5 of each such byte flipped.
inline uint32_t UpperCaseWord(uint32_t word) {
  const uint32_t low7 = word & 0x7F7F7F7Fu;
  const uint32_t atLeastA = low7 + 0x1F1F1F1Fu;  // bit 7 set from 'a' (0x61) up
  const uint32_t aboveZ = low7 + 0x05050505u;    // bit 7 set from '{' (0x7B) up
  const uint32_t lower = ~word & (atLeastA ^ aboveZ) & 0x80808080u;  // ASCII bytes only
  return word ^ (lower >> 2);
}

inline char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The last length % 4 bytes at p as the low bytes of a word; byte by byte, as a copy of unknown
// length is a call.
inline uint32_t Tail(const char* p, size_t length, bool upperCase) {
  uint32_t tail = 0;
  for (size_t i = 0; i < length; ++i)
    tail |= static_cast<uint32_t>(static_cast<unsigned char>(upperCase ? UpperCase(p[i]) : p[i]))
            << (8 * i);
  return tail;
}

// The hash of the key, or of the key upper-cased. Four bytes at a time: hashing is a good part
// of the time spent loading.
template <bool upperCase>
uint32_t HashOf(std::string_view key) {
  const char* p = key.data();
  size_t left = key.size();
  uint32_t hash = HashStart(left);
  for (; left >= 4; p += 4, left -= 4)
    hash = HashWord(hash, upperCase ? UpperCaseWord(Word(p)) : Word(p));
  return HashEnd(hash, Tail(p, left, upperCase));
}

// Whether length bytes at p and at q are the same, each upper-cased first where asked.
bool SameBytes(const char* p, bool upperP, const char* q, bool upperQ, size_t length) {
  if (!upperP && !upperQ) return std::memcmp(p, q, length) == 0;
  for (; length >= 4; p += 4, q += 4, length -= 4) {
    const uint32_t a = Word(p), b = Word(q);
    if ((upperP ? UpperCaseWord(a) : a) != (upperQ ? UpperCaseWord(b) : b)) return false;
  }
  return Tail(p, length, upperP) == Tail(q, length, upperQ);
}

}  // namespace

uint32_t TextTable::Hash(std::string_view key) { return HashOf<false>(key); }
uint32_t TextTable::UpperCaseHash(std::string_view key) { return HashOf<true>(key); }

void TextTable::Add(uint32_t hash, std::string_view key, bool upperCaseKey, std::string_view text) {
  Entry entry;
  entry.hash = hash;
  entry.keyLength = static_cast<uint32_t>(key.size());
  entry.upperCaseKey = upperCaseKey ? 1 : 0;
  entry.textLength = static_cast<uint32_t>(text.size());
  entry.key = key.data();
  entry.text = text.data();
  entries_.push_back(entry);
}

void TextTable::Store(std::string_view key, std::string_view text) {
  std::unique_ptr<char[]> copy(new char[key.size() + text.size() + 1]);  // never empty
  std::memcpy(copy.get(), key.data(), key.size());
  std::memcpy(copy.get() + key.size(), text.data(), text.size());
  Add(Hash(key), std::string_view(copy.get(), key.size()), false,
      std::string_view(copy.get() + key.size(), text.size()));
  copies_.push_back(std::move(copy));
}

void TextTable::StoreUpperCaseKey(std::string_view key, std::string_view text) {
  Add(UpperCaseHash(key), key, true, text);
}

void TextTable::KeepSource(std::shared_ptr<const void> source) {
  sources_.push_back(std::move(source));
}

size_t TextTable::FindSlot(const char* key, size_t length, bool upperCase, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) return i;
    const Entry& entry = entries_[slot.entry - 1];
    if (slot.hash == hash && entry.keyLength == length &&
        SameBytes(entry.key, entry.upperCaseKey, key, upperCase, length))
      return i;
  }
}

void TextTable::IndexEntry(uint32_t index) const {
  const Entry& entry = entries_[index];
  Slot& slot = slots_[FindSlot(entry.key, entry.keyLength, entry.upperCaseKey, entry.hash)];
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

std::optional<std::string_view> TextTable::Find(std::string_view key) const {
  UpdateIndex();
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[FindSlot(key.data(), key.size(), false, Hash(key))];
  if (slot.entry == 0) return std::nullopt;
  const Entry& entry = entries_[slot.entry - 1];
  return std::string_view(entry.text, entry.textLength);
}

size_t TextTable::size() const {
  UpdateIndex();
  return distinctKeys_;
}

// Every entry takes at least four bytes of the resource ("K=v" and a line end, or the last
// line's three): reserving for that many costs address space only, never touching memory that
// loading does not fill.
void TextTable::Reserve(size_t bytes) { entries_.reserve(entries_.size() + (bytes + 1) / 4); }

void TextTable::Clear() {
  entries_.clear();
  copies_.clear();
  sources_.clear();
  slots_.clear();
  indexedEntries_ = 0;
  distinctKeys_ = 0;
}
