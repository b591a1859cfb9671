/*
 * Parses an initialisation file into a flat vector of lines, each with its raw text and, for
 * headers and entries, the trimmed name and value. Sections are not stored as such: one is a
 * header's index plus the lines up to the next header, which FindSection and SectionEnd work out
 * afresh on each call. Lookups read the parsed fields, Text writes the raw text, and the edits
 * build new lines through Parse so that both stay in step.
 */
#include "profile_document.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace zrt {
namespace {

constexpr size_t npos = std::string::npos;

std::string_view TrimView(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  // A text of blanks alone leaves first equal to last and gives an empty view.
  return text.substr(first, last - first);
}

std::string Trim(const std::string& text) { return std::string(TrimView(text)); }

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The first spelling met is the one kept: "Width" followed by "WIDTH" lists only "Width".
void AddOnce(std::vector<std::string>& names, const std::string& name) {
  auto same = [&](const std::string& n) { return SameName(n, name); };
  if (std::none_of(names.begin(), names.end(), same)) names.push_back(name);
}

}  // namespace

// Files can hold lines of tens of kilobytes (a display-mode list), and every profile call
// parses the whole file: line ends are found with memchr, and only the parts kept are copied.
ProfileDocument::ProfileDocument(const std::string& text) {
  const char* const data = text.data();
  const size_t size = text.size();
  size_t start = 0;
  while (start < size) {
    // The line ends at the first CR or LF: a CR is looked for only up to the next LF, so that
    // no search runs past the line.
    const void* feed = std::memchr(data + start, '\n', size - start);
    // Without an LF the line runs to the end of the text. For "a\r\n\nb" the lines are "a", an
    // empty one and "b", with starts at 0, 3 and 4. A line end that closes the text adds no empty
    // line after it.
    size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : size;
    if (const void* cr = std::memchr(data + start, '\r', end - start))
      end = static_cast<size_t>(static_cast<const char*>(cr) - data);
    lines_.push_back(Parse(std::string_view(data + start, end - start)));
    // One line end: CR LF, LF or CR.
    start = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
  }
}

ProfileDocument::Line ProfileDocument::Parse(std::string_view text) {
  const std::string_view trimmed = TrimView(text);
  if (!trimmed.empty() && trimmed[0] == '[') {
    const size_t close = trimmed.find(']');
    // In "[ab]" the bracket is at 3, so two characters are taken from position 1. Without a
    // closing bracket the rest of the line is the name, and text after the bracket survives only
    // in the raw line.
    const std::string_view name = TrimView(trimmed.substr(1, close == npos ? npos : close - 1));
    return {Line::kSection, std::string(text), std::string(name), ""};
  }
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line starting with
  // ';' stays a comment even if it holds an '='.
  const size_t equals = trimmed.find('=');
  if (trimmed.empty() || trimmed[0] == ';' || equals == npos)
    return {Line::kOther, std::string(text), "", ""};
  return {Line::kEntry, std::string(text), std::string(TrimView(trimmed.substr(0, equals))),
          std::string(TrimView(trimmed.substr(equals + 1)))};
}

std::string ProfileDocument::Text() const {
  size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + 2;
  std::string text;
  text.reserve(size);
  for (const Line& line : lines_) text.append(line.text).append("\r\n");
  return text;
}

size_t ProfileDocument::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && SameName(lines_[i].name, section)) return i;
  return npos;
}

// The result is one past the section's last line, which may be the size of the vector; callers use
// it as an exclusive bound.
size_t ProfileDocument::SectionEnd(size_t header) const {
  size_t end = header + 1;
  while (end < lines_.size() && lines_[end].kind != Line::kSection) ++end;
  return end;
}

size_t ProfileDocument::FindKey(size_t header, const std::string& key) const {
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Line::kEntry && SameName(lines_[i].name, key)) return i;
  return npos;
}

std::vector<std::string> ProfileDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_)
    if (line.kind == Line::kSection) AddOnce(names, line.name);
  return names;
}

std::vector<std::string> ProfileDocument::KeyNames(const std::string& section) const {
  std::vector<std::string> names;
  const size_t header = FindSection(section);
  if (header == npos) return names;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Line::kEntry) AddOnce(names, lines_[i].name);
  return names;
}

bool ProfileDocument::Value(const std::string& section, const std::string& key,
                            std::string& value) const {
  const size_t header = FindSection(section);
  const size_t line = header == npos ? npos : FindKey(header, key);
  if (line == npos) return false;
  value = lines_[line].value;
  return true;
}

bool ProfileDocument::SetValue(const std::string& section, const std::string& key,
                               const std::string& value) {
  const std::string name = Trim(key);
  size_t header = FindSection(section);
  if (header == npos) {
    // The header goes in before its entry, since an entry belongs to the nearest header above it.
    lines_.push_back(Parse("[" + Trim(section) + "]"));
    lines_.push_back(Parse(name + "=" + value));
    return true;
  }
  const size_t existing = FindKey(header, name);
  if (existing != npos) {
    // The key keeps its spelling in the file; only the value changes.
    Line replaced = Parse(lines_[existing].name + "=" + value);
    // The whole line is compared, not just the value: setting "a = 1" to "1" yields "a=1" and
    // counts as a change.
    if (replaced.text == lines_[existing].text) return false;
    lines_[existing] = replaced;
    return true;
  }
  // After the section's last non-blank line, so that blank lines before the next section stay
  // where they are.
  size_t insertAt = SectionEnd(header);
  while (insertAt > header + 1 && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
  // With a header at 0, a key at 1, a blank line at 2 and the next header at 3, the new key goes
  // in at 2. Indices from there on shift by one.
  lines_.insert(lines_.begin() + insertAt, Parse(name + "=" + value));
  return true;
}

bool ProfileDocument::DeleteKey(const std::string& section, const std::string& key) {
  const size_t header = FindSection(section);
  const size_t line = header == npos ? npos : FindKey(header, Trim(key));
  if (line == npos) return false;
  lines_.erase(lines_.begin() + line);
  return true;
}

bool ProfileDocument::DeleteSection(const std::string& section) {
  bool changed = false;
  // The search restarts after each erase because the indices have moved, and it also removes later
  // sections of the same name. Every pass erases at least the header, so the loop ends.
  for (size_t header = FindSection(section); header != npos; header = FindSection(section)) {
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
    changed = true;
  }
  return changed;
}

}  // namespace zrt
