// ConfigDocument.h: the text of an initialisation file (sections of key=value lines) read as the
// platform's profile functions read it: a line ends at CR, LF or CR LF; names are compared
// without regard to ASCII letter case; names and values are trimmed of blanks and tabs; lines
// that are neither a "[section]" nor a "key=value" (comments, blank lines) are kept but hold
// nothing. The first section and the first key of a name are the ones that count.
//
// Unlike the profile reads, a value is given whole and as it stands (no length limit, quotes
// kept), so that it can be compared with the text that was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text without the blanks and tabs at either end, as the profile functions trim names and
// values.
std::string_view TrimBlanks(std::string_view text);
// True when the texts are equal but for ASCII letter case, as section and key names compare.
bool SameIgnoringCase(std::string_view a, std::string_view b);

class ConfigDocument {
 public:
  explicit ConfigDocument(std::string text);

  const std::string& Text() const { return text_; }
  bool HasSection(std::string_view section) const;
  // The value of the key in the section; none when either is missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // True when the last line has its line end, as every line a writer finished has.
  bool EndsWithLineEnd() const;

  // The text with the key set to value as a profile write sets it: an existing key keeps its
  // place and spelling; a new one follows the last non-blank line of its section (a new
  // section goes at the end). Every line ends with CR LF. A key whose line already reads
  // key=value leaves the text as it is.
  std::string WithValue(std::string_view section, std::string_view key,
                        std::string_view value) const;

 private:
  struct Line {
    std::string_view text;  // without its line end
    std::string_view name;  // section or key name, trimmed
    std::string_view value;  // a key's value, trimmed
    enum Kind { kSection, kEntry, kOther } kind = kOther;
  };
  // Index of the section's header line, or npos.
  size_t SectionLine(std::string_view section) const;

  std::string text_;
  std::vector<Line> lines_;  // views into text_
};
