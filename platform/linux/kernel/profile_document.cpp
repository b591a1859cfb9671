#include "profile_document.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace zrt {
namespace {

constexpr size_t npos = std::string_view::npos;

std::string_view Trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name as the C interface sees it: up to its first zero byte, if any.
std::string_view AsCString(std::string_view name) { return name.substr(0, name.find('\0')); }

bool SameName(std::string_view a, std::string_view b) {
  a = AsCString(a);
  b = AsCString(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

struct NameHash {
  size_t operator()(std::string_view name) const {
    size_t hash = 2166136261u;  // FNV-1a over the lower-case bytes
    for (char c : AsCString(name)) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 16777619u;
    return hash;
  }
};
struct NameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// Collects names in order, each once whatever its case, in time linear in their number.
class NameList {
 public:
  void Add(std::string_view name) {
    if (seen_.insert(name).second) names_.push_back(name);
  }
  std::vector<std::string_view> Take() { return std::move(names_); }

 private:
  std::unordered_set<std::string_view, NameHash, NameEqual> seen_;
  std::vector<std::string_view> names_;
};

}  // namespace

struct ProfileDocument::Line {
  enum Kind { kSection, kEntry, kOther } kind = kOther;
  std::string_view text;   // the line as it stands, without its line end
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // entries only, trimmed
  size_t begin = 0;        // where the line starts
  size_t next = 0;         // where the line after it starts

  bool Blank() const { return Trim(text).empty(); }

  void Parse(std::string_view line) {
    text = line;
    name = value = std::string_view();
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '[') {
      const size_t close = trimmed.find(']');
      kind = kSection;
      name = Trim(trimmed.substr(1, close == npos ? npos : close - 1));
      return;
    }
    const size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed[0] == ';' || equals == npos) {
      kind = kOther;
      return;
    }
    kind = kEntry;
    name = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
  }
};

// The lines of a text from a given line start on. A line ends at the first CR or LF; a CR LF
// pair is one line end. The next CR and the next LF are looked for once each and remembered,
// so that a file with one kind of line end only is not searched again for the other at every
// line.
class ProfileDocument::Lines {
 public:
  Lines(std::string_view text, size_t from) : text_(text), at_(std::min(from, text.size())) {
    nextFeed_ = Find('\n');
    nextReturn_ = Find('\r');
  }

  bool Next(Line& line) {
    const size_t size = text_.size();
    if (at_ >= size) return false;
    if (nextFeed_ != npos && nextFeed_ < at_) nextFeed_ = Find('\n');
    if (nextReturn_ != npos && nextReturn_ < at_) nextReturn_ = Find('\r');
    const size_t end = std::min({nextFeed_, nextReturn_, size});
    line.Parse(text_.substr(at_, end - at_));
    line.begin = at_;
    const bool crLf = end + 1 < size && text_[end] == '\r' && text_[end + 1] == '\n';
    at_ = end >= size ? size : end + (crLf ? 2 : 1);
    line.next = at_;
    return true;
  }

 private:
  size_t Find(char c) const {
    const void* found = std::memchr(text_.data() + at_, c, text_.size() - at_);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text_.data()) : npos;
  }

  std::string_view text_;
  size_t at_;
  // Positions of the next line-end characters at or after the line start (npos: none left).
  size_t nextFeed_;
  size_t nextReturn_;
};

ProfileDocument::ProfileDocument(std::string text) : text_(std::move(text)) {}

bool ProfileDocument::FindSection(std::string_view section, Line& header) const {
  Lines lines(text_, 0);
  while (lines.Next(header))
    if (header.kind == Line::kSection && SameName(header.name, section)) return true;
  return false;
}

std::vector<std::string_view> ProfileDocument::SectionNames() const {
  NameList names;
  Lines lines(text_, 0);
  for (Line line; lines.Next(line);)
    if (line.kind == Line::kSection) names.Add(line.name);
  return names.Take();
}

std::vector<std::string_view> ProfileDocument::KeyNames(std::string_view section) const {
  NameList names;
  Line line;
  if (!FindSection(section, line)) return names.Take();
  Lines lines(text_, line.next);
  while (lines.Next(line) && line.kind != Line::kSection)
    if (line.kind == Line::kEntry) names.Add(line.name);
  return names.Take();
}

bool ProfileDocument::Value(std::string_view section, std::string_view key,
                            std::string& value) const {
  Line line;
  if (!FindSection(section, line)) return false;
  Lines lines(text_, line.next);
  while (lines.Next(line) && line.kind != Line::kSection) {
    if (line.kind == Line::kEntry && SameName(line.name, key)) {
      value.assign(line.value);
      return true;
    }
  }
  return false;
}

void ProfileDocument::AppendLines(std::string& out, size_t from, size_t to) const {
  Lines lines(text_, from);
  for (Line line; line.next < to && lines.Next(line);) out.append(line.text).append("\r\n");
}

void ProfileDocument::Splice(size_t from, size_t to, std::string_view replacement) {
  std::string out;
  // Each line end may grow from one byte to two.
  out.reserve(text_.size() + text_.size() / 8 + replacement.size() + 2);
  AppendLines(out, 0, from);
  out.append(replacement);
  AppendLines(out, to, text_.size());
  text_ = std::move(out);
}

bool ProfileDocument::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
  const std::string_view name = Trim(key);
  Line header;
  if (!FindSection(section, header)) {
    const std::string added = "[" + std::string(Trim(section)) + "]\r\n" + std::string(name) +
                              "=" + std::string(value) + "\r\n";
    Splice(text_.size(), text_.size(), added);
    return true;
  }
  // The new key goes after the section's last non-blank line, so that blank lines before the
  // next section stay where they are.
  size_t insertAt = header.next;
  Lines lines(text_, header.next);
  for (Line line; lines.Next(line) && line.kind != Line::kSection;) {
    if (line.kind == Line::kEntry && SameName(line.name, name)) {
      // The key keeps its spelling in the file; only the value changes.
      const std::string replaced = std::string(line.name) + "=" + std::string(value);
      if (replaced == line.text) return false;
      Splice(line.begin, line.next, replaced + "\r\n");
      return true;
    }
    if (!line.Blank()) insertAt = line.next;
  }
  Splice(insertAt, insertAt, std::string(name) + "=" + std::string(value) + "\r\n");
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  const std::string_view name = Trim(key);
  Line line;
  if (!FindSection(section, line)) return false;
  Lines lines(text_, line.next);
  while (lines.Next(line) && line.kind != Line::kSection) {
    if (line.kind == Line::kEntry && SameName(line.name, name)) {
      Splice(line.begin, line.next, "");
      return true;
    }
  }
  return false;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  Line header;
  if (!FindSection(section, header)) return false;
  std::string out;
  out.reserve(text_.size() + text_.size() / 8);
  bool dropping = false;
  Lines lines(text_, 0);
  for (Line line; lines.Next(line);) {
    if (line.kind == Line::kSection) dropping = SameName(line.name, section);
    if (!dropping) out.append(line.text).append("\r\n");
  }
  text_ = std::move(out);
  return true;
}

}  // namespace zrt
