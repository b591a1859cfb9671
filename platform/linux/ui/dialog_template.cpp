/*
 * Turns the text of a DIALOGEX statement into a DialogTemplate. LoadDialogTemplate fetches the
 * text from the module's RT_DIALOG resources and hands it to ParseDialogTemplate, which runs a
 * Parser over it. The parser is a recursive descent over one shared cursor: each small reader
 * skips blanks, takes its token and reports success, so a statement is a chain of && that stops at
 * the first mismatch. Failures end in one message that carries the current line number.
 */
#include "dialog_template.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "framework.h"

namespace zrt::ui {
namespace {

// A compiled template holds its id and point size as WORDs, positions and sizes as shorts.
const unsigned long kLargestId = 0xFFFF;
const unsigned long kLargestCoordinate = 0x7FFF;

// Built once, on the first call. IDOK and IDCANCEL stand among the styles because a control's id
// is read by the same expression reader as its style.
const std::map<std::string, DWORD>& StyleNames() {
  static const std::map<std::string, DWORD> names = {
      {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE},
      {"WS_DISABLED", WS_DISABLED}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
      {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
      {"WS_EX_STATICEDGE", WS_EX_STATICEDGE}, {"DS_FIXEDSYS", DS_FIXEDSYS},
      {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"BS_CHECKBOX", BS_CHECKBOX}, {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
      {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
      {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_OEMCONVERT", ES_OEMCONVERT},
      {"ES_READONLY", ES_READONLY}, {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER},
      {"SS_RIGHT", SS_RIGHT}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
      {"SS_NOTIFY", SS_NOTIFY}, {"SS_CENTERIMAGE", SS_CENTERIMAGE},
      {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}};
  return names;
}

// One Parser serves one text: the cursor, line count and error are not reset between calls to
// Parse.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  // Reads the header, then the optional statements in whatever order they come, until BEGIN hands
  // over to Controls. At the end of the text Word returns an empty string, which matches no
  // statement and so ends the loop with an error.
  bool Parse(DialogTemplate* dialog) {
    int id = 0;
    if (!Number(&id, kLargestId) || !Keyword("DIALOGEX") ||
        !Numbers4(&dialog->x, &dialog->y, &dialog->cx, &dialog->cy)) {
      return Fail("expected \"<id> DIALOGEX x, y, width, height\"");
    }
    while (true) {
      const std::string word = Word();
      if (word == "STYLE") {
        if (!Style(&dialog->style)) return Fail("bad STYLE");
      } else if (word == "EXSTYLE") {
        if (!Style(&dialog->exStyle)) return Fail("bad EXSTYLE");
      } else if (word == "CAPTION") {
        if (!String(&dialog->caption)) return Fail("bad CAPTION");
      } else if (word == "FONT") {
        if (!Number(&dialog->pointSize, kLargestId) || !Comma() || !String(&dialog->faceName)) {
          return Fail("bad FONT");
        }
      } else if (word == "BEGIN") {
        return Controls(dialog);
      } else {
        return Fail("unexpected \"" + word + "\"");
      }
    }
  }

  std::string error;

 private:
  // Reads CONTROL lines up to END and appends them in script order, which becomes the creation
  // order and so the tab order. Text after END is not read.
  bool Controls(DialogTemplate* dialog) {
    while (true) {
      const std::string word = Word();
      if (word == "END") return true;
      if (word != "CONTROL") return Fail("expected CONTROL or END");
      DialogItem item;
      DWORD id = 0;
      // The id goes through Style as well, so it may be a name or a number. The style must be read
      // after it, because each Style call resets removed_ and the lines below need the style's own
      // set.
      if (!String(&item.text) || !Comma() || !Style(&id) || !Comma() ||
          !String(&item.className) || !Comma() || !Style(&item.style) || !Comma() ||
          !Numbers4(&item.x, &item.y, &item.cx, &item.cy)) {
        return Fail("bad CONTROL");
      }
      item.id = static_cast<int>(id);
      // Controls are visible children by default, and the removal must come after these bits are
      // added. With "NOT WS_VISIBLE" Style returns 0 and removed_ holds 0x10000000; the default
      // puts that bit in and the next line takes it out again.
      item.style |= WS_CHILD | WS_VISIBLE;
      item.style &= ~removed_;
      dialog->items.push_back(item);
    }
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      // The skip stops at the newline itself, so the branch below counts the line. At the last
      // character compare sees one character and does not match.
      if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      } else {
        return;
      }
    }
  }

  // Takes letters, digits and underscores. The result is empty at punctuation, a quote, a minus
  // sign or the end of the text, and callers treat that as a mismatch.
  std::string Word() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  bool Keyword(const char* keyword) { return Word() == keyword; }

  // Consumes c only when it is next, so Style can probe for '|' and leave whatever else follows to
  // the next reader.
  bool Punctuation(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Comma() { return Punctuation(','); }

  // A decimal or 0x number of at most 'largest'.
  static bool ParseNumber(const std::string& word, unsigned long largest, unsigned long* value) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    char* end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an old ERANGE
    // would refuse a good number.
    errno = 0;
    *value = std::strtoul(word.c_str(), &end, 0);
    // The whole word must be used up: "12ab" stops at 'a' and is refused.
    return !*end && errno != ERANGE && *value <= largest;
  }

  bool Number(int* value, unsigned long largest) {
    unsigned long parsed = 0;
    if (!ParseNumber(Word(), largest, &parsed)) return false;
    *value = static_cast<int>(parsed);
    return true;
  }

  // Positions and sizes, which a compiled template holds in 16-bit fields.
  bool Numbers4(int* a, int* b, int* c, int* d) {
    return Number(a, kLargestCoordinate) && Comma() && Number(b, kLargestCoordinate) &&
           Comma() && Number(c, kLargestCoordinate) && Comma() && Number(d, kLargestCoordinate);
  }

  // Reads a quoted string, in which a doubled quote stands for one: "say ""hi""" gives say "hi". A
  // string must close on its own line, so line_ needs no counting here.
  bool String(std::string* value) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    value->clear();
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '"') {
        // The first quote of a pair adds one quote to the value, and this step passes the second,
        // which would otherwise end the string.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          *value += '"';
          ++pos_;
          continue;
        }
        ++pos_;
        return true;
      }
      if (text_[pos_] == '\n') return false;
      *value += text_[pos_];
    }
    return false;
  }

  // name | 0x10 | NOT name ...; NOT'ed names are remembered in removed_ for the statement.
  bool Style(DWORD* value) {
    *value = 0;
    removed_ = 0;
    // NOT terms are collected and taken out after the loop, so their position does not matter.
    // "NOT WS_BORDER | WS_CAPTION" collects 0x00800000 to remove and 0x00C00000 to keep, which
    // leaves 0x00400000, WS_DLGFRAME.
    do {
      const size_t mark = pos_;
      std::string word = Word();
      const bool negate = word == "NOT";
      if (negate) word = Word();
      DWORD term = 0;
      if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
        unsigned long parsed = 0;
        if (!ParseNumber(word, 0xFFFFFFFFul, &parsed)) return false;
        term = static_cast<DWORD>(parsed);
      } else {
        auto found = StyleNames().find(word);
        if (found == StyleNames().end()) {
          pos_ = mark;
          return false;
        }
        term = found->second;
      }
      if (negate) {
        removed_ |= term;
      } else {
        *value |= term;
      }
    } while (Punctuation('|'));
    *value &= ~removed_;
    return true;
  }

  bool Fail(const std::string& reason) {
    error = "line " + std::to_string(line_) + ": " + reason;
    return false;
  }

  // Held by reference: the text must outlive the parser.
  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  DWORD removed_ = 0;
};

}  // namespace

// Clears *dialog first, so a script without FONT keeps the struct's defaults of 8 points and "MS
// Shell Dlg". After a failure *dialog holds whatever was read up to that point. error may be null.
bool ParseDialogTemplate(const std::string& script, DialogTemplate* dialog, std::string* error) {
  *dialog = DialogTemplate{};
  Parser parser(script);
  if (parser.Parse(dialog)) return true;
  if (error) *error = parser.error;
  return false;
}

bool LoadDialogTemplate(UINT id, DialogTemplate* dialog, std::string* error) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_DIALOG);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), RT_DIALOG);
  const char* data = resource ? static_cast<const char*>(LockResource(LoadResource(module, resource)))
                              : nullptr;
  if (!data) {
    if (error) *error = "no dialog template " + std::to_string(id);
    return false;
  }
  // The size is passed along because the string must not depend on a terminating zero in the
  // resource.
  return ParseDialogTemplate(std::string(data, SizeofResource(module, resource)), dialog, error);
}

}  // namespace zrt::ui
