// The text of an initialisation file, with the lookups and edits of the Windows profile
// functions. Sections and keys match case-insensitively (ASCII), names and values are taken
// without their surrounding blanks, and every line that is neither a section header nor a key
// line (comments, anything unknown) is kept as it is.
//
// The document keeps the file's text as it is and no structure beside it: every lookup is one
// pass over the lines, and every edit one pass that copies the text with the change made, so
// time and memory stay proportional to the file's size (a file of millions of short lines
// costs no more per byte than one of a few long ones).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrt {

class ProfileDocument {
 public:
  // Lines may end in CR LF, LF or CR.
  explicit ProfileDocument(std::string text);

  // The text; after an edit every line of it ends in CR LF.
  const std::string& Text() const { return text_; }

  // The sections' names in file order, each once (as first spelt). The names point into the
  // document's text and stay valid until the next edit.
  std::vector<std::string_view> SectionNames() const;
  // The keys of the first section of that name in file order, each once; empty when there is
  // no such section. Valid until the next edit, as above.
  std::vector<std::string_view> KeyNames(std::string_view section) const;
  // The value of a key, trimmed; false when the section or the key is missing.
  bool Value(std::string_view section, std::string_view key, std::string& value) const;

  // The edits say whether they changed anything.
  // Replaces the value of the key in place, or adds the key after the last non-blank line of
  // its section, or adds the section at the end of the text.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  // Every section of that name.
  bool DeleteSection(std::string_view section);

 private:
  struct Line;
  class Lines;
  // The header of the first section of that name; false when there is none.
  bool FindSection(std::string_view section, Line& header) const;
  // The text from byte 'from' (a line start) up to byte 'to' (a line start or the end), each
  // line ended in CR LF, appended to out.
  void AppendLines(std::string& out, size_t from, size_t to) const;
  // Replaces the lines in [from, to) by 'replacement' (whole lines ending in CR LF).
  void Splice(size_t from, size_t to, std::string_view replacement);

  std::string text_;
};

}  // namespace zrt
