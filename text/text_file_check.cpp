/*
 * Builds the list of errors and warnings for one text resource held in memory. CheckTextFile runs
 * a fresh Checker over it: SplitTextLines hands over the non-empty lines in order, ReadTextLine
 * sorts each into a kind, and entries go on to CheckEntry and then CheckConversions, which
 * compares their conversions with the arguments FindMessageKey gives for the key. The keys met are
 * gathered in seen_, so missing ones can be told only after the last line and stand at the end of
 * the result. The bytes are read in place and must stay valid until the call returns.
 */
#include "text/text_file_check.h"

#include <cstring>
#include <map>
#include <string>

#include "text/message_keys.h"
#include "text/text_format.h"
#include "text/text_lines.h"

namespace {

const char* SuggestedConversion(ArgType type) {
  switch (type) {
    case ArgType::Text: return "%s";
    case ArgType::Integer: return "%d";
    case ArgType::Real: return "%f";
  }
  return "";
}

// Keeps messages short: 40 bytes are shown whole, of 41 the first 40 and "...".
std::string Quoted(const char* text, size_t length) {
  const size_t kShown = 40;
  std::string quoted = "\"" + std::string(text, length < kShown ? length : kShown);
  return quoted + (length > kShown ? "...\"" : "\"");
}

// Numbers lines as an editor does: LF, CR LF and a lone CR each end one line.
class LineCounter {
 public:
  LineCounter(const char* data, size_t size) : data_(data), size_(size) {}
  size_t NumberOf(size_t first) {
    for (; scanned_ < first; ++scanned_) {
      const char c = data_[scanned_];
      // The CR of a CR LF is left for its LF to count, or the pair would count twice.
      if (c == '\n' || (c == '\r' && (scanned_ + 1 >= size_ || data_[scanned_ + 1] != '\n')))
        ++line_;
    }
    return line_;
  }

 private:
  const char* data_;
  size_t size_;
  size_t scanned_ = 0;
  size_t line_ = 1;
};

class Checker {
 public:
  Checker(const char* data, size_t size) : data_(data), size_(size), lines_(data, size) {}

  std::vector<TextFileProblem> Run() {
    // Ends as the number of the last non-empty line, or stays 1 when there is none; missing keys
    // are reported there.
    size_t lastLine = 1;
    SplitTextLines(data_, size_, [&](size_t first, size_t last) {
      lastLine = lines_.NumberOf(first);
      CheckLine(lastLine, first, last);
    });
    for (const MessageKey& key : kMessageKeys)
      if (seen_.find(key.key) == seen_.end())
        Error(lastLine, key.key, "missing: the launcher would show the key's name instead");
    return problems_;
  }

 private:
  void Error(size_t line, const std::string& key, const std::string& message) {
    problems_.push_back({true, line, key, message});
  }
  void Warning(size_t line, const std::string& key, const std::string& message) {
    problems_.push_back({false, line, key, message});
  }

  void CheckLine(size_t number, size_t first, size_t last) {
    const TextLine line = ReadTextLine(data_, first, last);
    const char* raw = data_ + first;
    // The uncut length: line.kind comes from the line as shortened by ReadTextLine, while the
    // quotes and the blank test use all its bytes.
    const size_t rawLength = last - first + 1;
    // Checking goes on after this error. A mark before "//" also keeps the line from being a
    // comment, so it is judged below as an entry or a malformed line.
    if (number == 1 && rawLength >= 3 && std::memcmp(raw, "\xEF\xBB\xBF", 3) == 0)
      Error(number, "", "the file starts with a byte-order mark, which becomes part of the "
                        "first key; save it without one");
    const std::string key = line.kind == TextLine::Entry ? StoredKey(line) : std::string();
    // Stands before the switch, so long comments are reported too. A line whose first '=' lies
    // beyond the cut gets both this error and the one for a missing '='.
    if (line.cut)
      Error(number, key, "longer than 1023 characters: the launcher reads only the first 1023");
    if (line.zeroByte)
      Error(number, key, "holds a zero byte: the launcher reads the line only up to it");
    const bool looksLikeComment = LooksLikeIndentedComment(raw, rawLength);
    switch (line.kind) {
      case TextLine::Comment:
        return;
      case TextLine::NoEquals:
        // SplitTextLines drops only lines of no length, so one of spaces and tabs arrives here.
        if (IsBlankLine(raw, rawLength)) return;
        Error(number, "", "malformed line " + Quoted(raw, rawLength) + ": no '='" +
                              (looksLikeComment ? "; a comment must start with // in the first column"
                                                : "; an entry is KEY=text"));
        return;
      case TextLine::EqualsLast:
        Error(number, "", "malformed line " + Quoted(raw, rawLength) +
                              ": nothing after '=', so the launcher skips it (put a blank "
                              "after '=' for an empty text)");
        return;
      case TextLine::Entry:
        CheckEntry(number, key, line, looksLikeComment);
        return;
    }
  }

  static bool IsBlankLine(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
  }

  // True when the text holds a multi-byte UTF-8 sequence, which single ANSI characters
  // (accented letters between blanks or plain letters) practically never form.
  static bool HoldsUtf8(const char* text, size_t length) {
    // As plain char, where that is signed, bytes from 0x80 up would turn negative and match none
    // of the ranges below.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i) {
      const unsigned lead = bytes[i];
      const size_t follow = lead >= 0xC2 && lead <= 0xDF   ? 1
                            : lead >= 0xE0 && lead <= 0xEF ? 2
                            : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                           : 0;
      // Skipping a sequence that would run past the end keeps bytes[i + k] within the text.
      if (follow == 0 || i + follow >= length) continue;
      size_t k = 1;
      while (k <= follow && (bytes[i + k] & 0xC0) == 0x80) ++k;
      // Every following byte had the form 10xxxxxx: C3 A9 passes, while E9 before an 'r' (0x72)
      // stops at k = 1.
      if (k > follow) return true;
    }
    return false;
  }

  // Needs the raw line, since an entry's key is already trimmed: "  // A=b" reads as an entry with
  // the key "// A". The result only changes the wording of messages.
  static bool LooksLikeIndentedComment(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i > 0 && i + 1 < length && text[i] == '/' && text[i + 1] == '/';
  }

  // The key as the loader stores it.
  static std::string StoredKey(const TextLine& line) {
    // The key is a span inside the data, and TrimText wants a terminated string, hence the copy.
    return TrimText(std::string(line.key, line.keyLength).c_str(), true);
  }

  void CheckEntry(size_t number, const std::string& key, const TextLine& line,
                  bool looksLikeComment) {
    auto earlier = seen_.find(key);
    if (earlier != seen_.end())
      Warning(number, key, "defined again: this text replaces the one on line " +
                               std::to_string(earlier->second));
    seen_[key] = number;
    const MessageKey* known = FindMessageKey(key.data(), key.size());
    if (!known) {
      Warning(number, key, looksLikeComment
                               ? "not a comment (// must start in the first column) but an "
                                 "entry under a key the launcher never looks up"
                               : "not a key the launcher looks up");
      return;
    }
    // No return here: an empty text also gets a warning for each argument it leaves out.
    if (line.textLength == 0) Warning(number, key, "empty text");
    if (HoldsUtf8(line.text, line.textLength))
      Warning(number, key, "holds UTF-8 characters, which the launcher shows as they are in the "
                           "system's ANSI code page; save the file in that code page");
    CheckConversions(number, key, *known, line.text, line.textLength);
  }

  void CheckConversions(size_t number, const std::string& key, const MessageKey& known,
                        const char* text, size_t length) {
    const MessageArguments& expected = known.arguments;
    size_t position = 0;
    // Index of the next argument, running across the whole text.
    unsigned used = 0;
    Conversion conversion;
    while (NextConversion(text, length, position, conversion)) {
      const std::string spec = "\"" + std::string(text + conversion.offset, conversion.length) + "\"";
      if (!conversion.valid) {
        Error(number, key, spec + " is not a conversion the launcher formats (a percent sign "
                                  "meant literally is written %%)");
        // The arguments of an invalid conversion are not counted, so the next valid one is
        // compared with the same argument. NextConversion has already moved past it, so the loop
        // advances.
        continue;
      }
      // A '*' leaves its count at 0 and so passes here, its value being known only when
      // formatting. After this error the argument types are still checked.
      if (conversion.TooWide())
        Error(number, key, spec + " asks for a width or precision above " +
                               std::to_string(kLargestFieldCount) +
                               ", which no text can show: the launcher would show the key's "
                               "name instead");
      for (unsigned a = 0; a < conversion.argumentCount; ++a, ++used) {
        const ArgType type = conversion.arguments[a];
        // Must come before types[used] is read. "100% done" ends up here when no argument is
        // passed: the blank is a flag, so "% d" is a valid integer conversion.
        if (used >= expected.count) {
          Error(number, key, spec + " takes argument " + std::to_string(used + 1) +
                                 " but the launcher passes " + Count(expected.count) +
                                 " (a percent sign meant literally is written %%)");
        } else if (type != expected.types[used]) {
          Error(number, key, spec + " takes " + Article(type) + " but argument " +
                                 std::to_string(used + 1) + ", " + known.argumentMeaning +
                                 ", is " + Article(expected.types[used]) + ": use " +
                                 SuggestedConversion(expected.types[used]));
        }
      }
    }
    // Does nothing when the text took as many arguments as expected, or more.
    for (; used < expected.count; ++used)
      Warning(number, key, "the text does not show argument " + std::to_string(used + 1) + ", " +
                               known.argumentMeaning + " (" + ArgTypeName(expected.types[used]) +
                               ", " + SuggestedConversion(expected.types[used]) +
                               "); the launcher shows the text without it");
  }

  static std::string Count(unsigned count) {
    return count == 0 ? "none" : count == 1 ? "only one" : "only " + std::to_string(count);
  }
  static std::string Article(ArgType type) {
    return std::string(type == ArgType::Integer ? "an " : "a ") + ArgTypeName(type);
  }

  const char* data_;
  size_t size_;
  LineCounter lines_;
  std::map<std::string, size_t> seen_;  // key -> line of its latest definition
  std::vector<TextFileProblem> problems_;
};

}  // namespace

std::vector<TextFileProblem> CheckTextFile(const char* data, size_t size) {
  return Checker(data, size).Run();
}
