/*
 * Splits the text once, in the constructor, into classified lines; lookups and edits then scan
 * those lines. SectionLine finds the first matching header, and Find and WithValue walk from it to
 * the next header, so a repeated section further down is not reached. WithValue leaves the object
 * alone and returns a new text.
 */
#include "hwconfig/ConfigDocument.h"

namespace {

constexpr size_t npos = std::string_view::npos;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

ConfigDocument::ConfigDocument(std::string text) : text_(std::move(text)) {
  // The views refer to the member, not to the moved-from parameter, so text_ must not change after
  // parsing.
  const std::string_view all(text_);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find_first_of("\r\n", at);
    if (end == npos) end = all.size();
    Line line;
    line.text = all.substr(at, end - at);
    const std::string_view trimmed = TrimBlanks(line.text);
    const size_t equals = trimmed.find('=');
    // Tested before the equals sign, so "[a=b]" is a section; a header lacking its "]" takes the
    // rest of the line as its name.
    if (!trimmed.empty() && trimmed[0] == '[') {
      const size_t close = trimmed.find(']');
      line.kind = Line::kSection;
      line.name = TrimBlanks(trimmed.substr(1, close == npos ? npos : close - 1));
    } else if (!trimmed.empty() && trimmed[0] != ';' && equals != npos) {
      line.kind = Line::kEntry;
      // The first equals sign divides the line: "a=b=c" gives the name "a" and the value "b=c".
      line.name = TrimBlanks(trimmed.substr(0, equals));
      line.value = TrimBlanks(trimmed.substr(equals + 1));
    }
    lines_.push_back(line);
    // At the end of the text the comparison fails and at passes the size, which ends the loop.
    at = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

size_t ConfigDocument::SectionLine(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && SameIgnoringCase(lines_[i].name, section)) return i;
  return npos;
}

bool ConfigDocument::HasSection(std::string_view section) const {
  return SectionLine(section) != npos;
}

std::optional<std::string_view> ConfigDocument::Find(std::string_view section,
                                                     std::string_view key) const {
  const size_t header = SectionLine(section);
  if (header == npos) return std::nullopt;
  for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i)
    if (lines_[i].kind == Line::kEntry && SameIgnoringCase(lines_[i].name, key)) return lines_[i].value;
  return std::nullopt;
}

bool ConfigDocument::EndsWithLineEnd() const {
  return !text_.empty() && (text_.back() == '\n' || text_.back() == '\r');
}

std::string ConfigDocument::WithValue(std::string_view section, std::string_view key,
                                      std::string_view value) const {
  key = TrimBlanks(key);
  std::string entry = std::string(key) + "=" + std::string(value);
  size_t replaced = npos, insertBefore = lines_.size();
  const size_t header = SectionLine(section);
  if (header == npos) {
    entry = "[" + std::string(TrimBlanks(section)) + "]\r\n" + entry;
  } else {
    insertBefore = header + 1;
    for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
      if (lines_[i].kind == Line::kEntry && SameIgnoringCase(lines_[i].name, key)) {
        // The stored spelling is kept, but blanks around the equals sign are not: "Key = 1" set to
        // 1 becomes "Key=1".
        entry = std::string(lines_[i].name) + "=" + std::string(value);
        if (entry == lines_[i].text) return text_;  // already so: the file is not touched
        replaced = i;
        break;
      }
      // Blank lines don't move the insertion point: with [A], x=1, a blank line and [B] at 0 to 3,
      // a new key goes in before index 2.
      if (!TrimBlanks(lines_[i].text).empty()) insertBefore = i + 1;
    }
  }
  std::string out;
  out.reserve(text_.size() + lines_.size() + entry.size() + 2);
  // Runs one step past the last line so that an insertion at the very end is also made.
  for (size_t i = 0; i <= lines_.size(); ++i) {
    if (i == (replaced != npos ? replaced : insertBefore)) out.append(entry).append("\r\n");
    if (i < lines_.size() && i != replaced) out.append(lines_[i].text).append("\r\n");
  }
  return out;
}
