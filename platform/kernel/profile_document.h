// The text of an initialisation file as lines, with the lookups and edits of the Windows
// profile functions. Sections and keys match case-insensitively (ASCII), names and values are
// taken without their surrounding blanks, and every line that is neither a section header nor
// a key line (comments, anything unknown) is kept as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrt {

class ProfileDocument {
 public:
  // Lines may end in CR LF, LF or CR.
  explicit ProfileDocument(const std::string& text);

  // The text with every line ending in CR LF.
  std::string Text() const;

  // The sections' names in file order, each once.
  std::vector<std::string> SectionNames() const;
  // The keys of a section in file order, each once; empty when there is no such section.
  std::vector<std::string> KeyNames(const std::string& section) const;
  // The value of a key, trimmed; false when the section or the key is missing.
  bool Value(const std::string& section, const std::string& key, std::string& value) const;

  // The edits say whether they changed anything.
  // Replaces the value of the key in place, or adds the key at the end of its section, or adds
  // the section at the end of the text.
  bool SetValue(const std::string& section, const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool DeleteSection(const std::string& section);

 private:
  struct Line {
    enum Kind { kSection, kEntry, kOther } kind;
    std::string text;   // the line as it stands in the file
    std::string name;   // section name or key, trimmed
    std::string value;  // entries only, trimmed
  };
  static Line Parse(std::string_view text);
  // The index of the first header of the section, or npos; the section's lines follow it up
  // to the next header.
  size_t FindSection(const std::string& section) const;
  size_t SectionEnd(size_t header) const;
  size_t FindKey(size_t header, const std::string& key) const;

  std::vector<Line> lines_;
};

}  // namespace zrt
