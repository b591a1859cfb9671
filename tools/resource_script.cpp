/*
 * Compiles resource script text into resource bytes in one forward pass, with no syntax tree. The
 * tokenizer keeps one token of lookahead, and the statement methods read that token, advance past
 * what they consume and write the binary fields. Parsing methods are entered with the lookahead on
 * their first token and return with it on the token after their part, so optional trailing fields
 * are found by testing for a comma. Failure travels as a false return, while the message sits in
 * one shared string that keeps the first reason given.
 */
#include "tools/resource_script.h"

#include <cctype>
#include <cstdint>

#include "tools/windows_names.h"
#include "win32_user.h"  // the styles' values, as the programs see them

namespace {

const unsigned kRtBitmap = 2;
const unsigned kRtDialog = 5;
const unsigned kRtRcData = 10;
const size_t kBitmapFileHeaderSize = 14;

// The dialog styles a resource compiler gives before STYLE, CAPTION and FONT add theirs.
const uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Starting value of a control's style expression rather than bits added at the end, so that a NOT
// in the script can still clear WS_VISIBLE or WS_CHILD.
const uint32_t kControlBaseStyle = WS_CHILD | WS_VISIBLE;

// Check kind before text: a string whose value is "," has the same text as the comma punctuation.
struct Token {
  enum Kind { kWord, kString, kPunctuation, kEnd } kind = kEnd;
  std::string text;  // the word, the string's value, or the punctuation character
  int line = 1;
};

// Numbers allowed in a field of a compiled resource.
struct Range {
  // Both ends are inclusive. The field text completes the message "... does not fit ...".
  int64_t lowest, highest;
  const char* field;
};
const Range kResourceId = {0, 0xFFFF, "a resource id (16 bits)"};
const Range kCoordinate = {-0x8000, 0x7FFF, "a position or size (signed 16 bits)"};
// Inside Compiler the unqualified kWord is this range; the token kind of the same name has to be
// written Token::kWord.
const Range kWord = {0, 0xFFFF, "a 16-bit field"};
const Range kByte = {0, 0xFF, "an 8-bit field"};
// Spans both the signed and the unsigned reading of 32 bits: -1 and 4294967295 are both accepted
// and both end up as the bytes FF FF FF FF.
const Range kDword = {-0x80000000ll, 0xFFFFFFFFll, "a 32-bit field"};

// The bytes of a compiled resource, little-endian as on x86.
class Bytes {
 public:
  // Takes the low 16 bits and drops the rest, which is how a negative coordinate becomes two's
  // complement: -1 arrives as 0xFFFFFFFF and is written FF FF.
  void Word(uint32_t value) {
    bytes_ += static_cast<char>(value & 0xFF);
    bytes_ += static_cast<char>((value >> 8) & 0xFF);
  }
  // The low half goes first, so 0x12345678 is written 78 56 34 12.
  void Dword(uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Byte(uint32_t value) { bytes_ += static_cast<char>(value & 0xFF); }
  // NUL-terminated UTF-16 of ASCII text.
  void Text(const std::string& text) {
    for (unsigned char c : text) Word(c);
    Word(0);
  }
  // Alignment counts from the start of this buffer. Bytes built separately keep their alignment
  // only when they are appended at a multiple of 4.
  void AlignToDword() {
    while (bytes_.size() % 4) bytes_ += '\0';
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Serves one script: the read position only moves forward and the first error stays. It refers to
// the script, name and options without copying them, so they must outlive it.
class Compiler {
 public:
  Compiler(const std::string& script, const std::string& name, const ResourceScriptOptions& options)
      : text_(script), name_(name), options_(options) {}

  // Each statement leaves the token after it in token_.
  bool Compile(std::vector<CompiledResource>* resources) {
    // Loads the first token, which Statement expects to find already in token_.
    if (!Next()) return false;
    while (token_.kind != Token::kEnd) {
      CompiledResource resource;
      if (!Statement(&resource)) return false;
      // Reached after a complete statement only. When a later statement fails, the resources
      // before it are still in the vector.
      resources->push_back(std::move(resource));
    }
    return true;
  }

  // Empty means that nothing has failed yet; Next and Statement test it for that.
  std::string error;

 private:
  // ---- Statements

  bool Statement(CompiledResource* resource) {
    int64_t id = 0;
    if (!IsNumberToken() || !NumberOf(token_, kResourceId, &id)) {
      // NumberOf has already given its reason when the id is out of range, as with 65536; the
      // general message is for a token that is no number.
      return error.empty() ? Fail("expected a resource statement \"<id> <type> ...\"") : false;
    }
    resource->id = static_cast<unsigned>(id);
    if (!Next()) return false;
    if (token_.kind != Token::kWord) return Fail("expected a resource type after the id");
    // Copied, because reading the file name replaces token_.
    const std::string type = token_.text;
    if (type == "DIALOGEX") {
      resource->typeId = kRtDialog;
      return Dialog(&resource->bytes);
    }
    if (type == "BITMAP") {
      resource->typeId = kRtBitmap;
      return Bitmap(&resource->bytes);
    }
    if (type == "RCDATA") {
      resource->typeId = kRtRcData;
      return FileContents(&resource->bytes);
    }
    // A numbered type such as 300 in "13 300 "empty.bin"" leaves typeName empty, which tells
    // readers of the result to use typeId.
    if (IsNumberToken()) {
      int64_t typeId = 0;
      if (!NumberOf(token_, kResourceId, &typeId)) return false;
      resource->typeId = static_cast<unsigned>(typeId);
      return FileContents(&resource->bytes);
    }
    // These types need a compiler of their own. Without this check they would pass for a module's
    // own named type and be stored as raw file bytes.
    if (IsUnsupportedType(type)) return Fail("resources of type " + type + " are not supported");
    resource->typeName = UpperCase(type);
    return FileContents(&resource->bytes);
  }

  static bool IsUnsupportedType(const std::string& type) {
    static const char* const kTypes[] = {"ACCELERATORS", "CURSOR",       "DIALOG",
                                         "FONT",         "ICON",         "MENU",
                                         "MENUEX",       "MESSAGETABLE", "STRINGTABLE",
                                         "VERSIONINFO",  "TOOLBAR",      "HTML"};
    for (const char* known : kTypes)
      if (type == known) return true;
    return false;
  }

  // "<file>": the file's bytes.
  bool FileContents(std::string* bytes) {
    if (!Next()) return false;
    if (token_.kind != Token::kString) return Fail("expected the file name in quotes");
    const Token file = token_;
    std::string path;
    // The file is read before the next token, so an unreadable file is reported ahead of any
    // mistake that follows it. An empty file is accepted and gives a resource of no bytes.
    if (!FindFile(file.text, &path) || !Read(path, bytes)) {
      return FailAt(file.line, "cannot read \"" + file.text + "\"");
    }
    return Next();
  }

  // A bitmap file's device-independent bitmap: the file without its BITMAPFILEHEADER.
  bool Bitmap(std::string* bytes) {
    // Taken now because FileContents moves token_ on to the next statement, which may be on a
    // later line.
    const int line = token_.line;
    if (!FileContents(bytes)) return false;
    if (bytes->size() < kBitmapFileHeaderSize || bytes->compare(0, 2, "BM") != 0) {
      return FailAt(line, "the bitmap file does not start with a BITMAPFILEHEADER (\"BM\")");
    }
    bytes->erase(0, kBitmapFileHeaderSize);
    return true;
  }

  // The initial values stand for what FONT leaves out, and for the whole font when STYLE asks for
  // DS_SETFONT and there is no FONT statement.
  struct Font {
    int64_t pointSize = 0, weight = 0, italic = 0, charset = 1;  // DEFAULT_CHARSET
    std::string face;
  };

  // <id> DIALOGEX x, y, cx, cy[, helpID] and its statements up to END.
  bool Dialog(std::string* out) {
    int64_t box[4] = {};
    int64_t helpId = 0;
    if (!Next() || !Box(box)) return false;
    if (token_.kind == Token::kPunctuation && token_.text == ",") {
      if (!Next() || !Expression(0, kDword, &helpId)) return false;
    }
    // STYLE replaces style as a whole, so the bits that CAPTION and FONT bring are collected apart
    // and joined after the loop. CAPTION and FONT followed by STYLE WS_POPUP | 0x10 give
    // 0x80000010 | 0x00C00000 | 0x40 = 0x80C00050.
    uint32_t style = kDefaultDialogStyle, exStyle = 0, addedStyle = 0;
    bool hasCaption = false, hasFont = false;
    std::string caption;
    Font font;
    int statementLine = token_.line;
    while (true) {
      if (token_.kind == Token::kEnd) return Fail("expected BEGIN before the end of the file");
      if (token_.kind != Token::kWord) return Fail("expected a dialog statement or BEGIN");
      // Word and line are saved before Next replaces the token. After the loop statementLine is
      // still the line of BEGIN, for the message about a missing END.
      const std::string word = token_.text;
      statementLine = token_.line;
      if (!Next()) return false;
      int64_t value = 0;
      if (word == "STYLE") {
        // Starts from 0, not from the default style: a STYLE statement drops the default bits it
        // does not name.
        if (!Expression(0, kDword, &value)) return false;
        style = static_cast<uint32_t>(value);
      } else if (word == "EXSTYLE") {
        if (!Expression(0, kDword, &value)) return false;
        exStyle = static_cast<uint32_t>(value);
      } else if (word == "CAPTION") {
        if (!String(&caption)) return false;
        hasCaption = true;
        addedStyle |= WS_CAPTION;
      } else if (word == "FONT") {
        if (!FontStatement(&font)) return false;
        hasFont = true;
        addedStyle |= DS_SETFONT;
      } else if (word == "BEGIN") {
        break;
      } else {
        return FailAt(statementLine, "unknown dialog statement \"" + word + "\"");
      }
    }
    style |= addedStyle;

    // Controls are collected in a buffer of their own, because their count stands in the header
    // ahead of them. The header is aligned before they are appended, which keeps the alignment
    // they have here. With no controls the template ends unpadded.
    Bytes items;
    int count = 0;
    const int beginLine = statementLine;
    while (true) {
      if (token_.kind == Token::kEnd) return FailAt(beginLine, "BEGIN without END");
      if (token_.kind == Token::kWord && token_.text == "END") break;
      if (token_.kind != Token::kWord || token_.text != "CONTROL") {
        return Fail("expected CONTROL or END");
      }
      // The template's count field has 16 bits; one more control would wrap it to 0.
      if (count == 0xFFFF) return Fail("a dialog holds at most 65535 controls");
      if (!Next() || !Control(&items)) return false;
      ++count;
    }
    if (!Next()) return false;  // past END

    Bytes dialog;
    // The fixed part takes 26 bytes: version at 0, signature at 2, help id at 4, extended style at
    // 8, style at 12, count at 16 and the box at 18, which puts cx at 22. The variable-length
    // menu, class and title follow, so the order of these writes is the format.
    dialog.Word(1);  // dlgVer
    dialog.Word(0xFFFF);  // signature: the extended template
    dialog.Dword(static_cast<uint32_t>(helpId));
    dialog.Dword(exStyle);
    dialog.Dword(style);
    dialog.Word(static_cast<uint32_t>(count));
    for (int64_t v : box) dialog.Word(static_cast<uint32_t>(v));
    dialog.Word(0);  // no menu
    dialog.Word(0);  // the system's dialog class
    if (hasCaption) {
      dialog.Text(caption);
    } else {
      // A lone zero word is an empty title, the same bytes that CAPTION "" gives.
      dialog.Word(0);
    }
    // Tests the final style and not hasFont, since whoever reads the template expects font fields
    // exactly when this bit is set. DS_SETFONT without FONT therefore writes size 0, weight 0, not
    // italic, charset 1 and an empty face.
    if (style & DS_SETFONT) {
      dialog.Word(static_cast<uint32_t>(font.pointSize));
      dialog.Word(static_cast<uint32_t>(font.weight));
      dialog.Byte(static_cast<uint32_t>(font.italic));
      dialog.Byte(static_cast<uint32_t>(font.charset));
      dialog.Text(hasFont ? font.face : "");
    }
    // The items start on a DWORD boundary of the template, and each is padded to one.
    if (count > 0) dialog.AlignToDword();
    *out = std::move(dialog.bytes());
    *out += items.bytes();
    return true;
  }

  // FONT pointsize, "face"[, weight, italic, charset]
  bool FontStatement(Font* font) {
    if (!Expression(0, kWord, &font->pointSize) || !Comma() || !String(&font->face)) return false;
    // The comma commits the script to all three remaining values; weight alone is refused.
    if (!IsComma()) return true;
    if (!Next() || !Expression(0, kWord, &font->weight) || !Comma() ||
        !Expression(0, kByte, &font->italic) || !Comma() ||
        !Expression(0, kByte, &font->charset)) {
      return false;
    }
    return true;
  }

  // CONTROL "text", id, "class", style, x, y, cx, cy[, exStyle[, helpID]]
  bool Control(Bytes* items) {
    // The whole statement is parsed before anything is written, because the template's order
    // differs from the script's: help id and extended style come last in the script and first in
    // the item.
    std::string text, className;
    int64_t id = 0, style = 0, exStyle = 0, helpId = 0;
    int64_t box[4] = {};
    if (!String(&text) || !Comma() || !Expression(0, kDword, &id) || !Comma() ||
        !String(&className) || !Comma() || !Expression(kControlBaseStyle, kDword, &style) ||
        !Comma() || !Box(box)) {
      return false;
    }
    if (IsComma()) {
      if (!Next() || !Expression(0, kDword, &exStyle)) return false;
      if (IsComma() && (!Next() || !Expression(0, kDword, &helpId))) return false;
    }
    // Pads the end of the previous item, so the last one stays unpadded. An "edit" control without
    // text takes 24 + 10 + 2 + 2 = 38 bytes, and two zero bytes precede a control after it.
    items->AlignToDword();
    items->Dword(static_cast<uint32_t>(helpId));
    items->Dword(static_cast<uint32_t>(exStyle));
    items->Dword(static_cast<uint32_t>(style));
    for (int64_t v : box) items->Word(static_cast<uint32_t>(v));
    items->Dword(static_cast<uint32_t>(id));
    items->Text(UpperCase(className));  // as windres writes a quoted class name
    items->Text(text);
    items->Word(0);  // no creation data
    return true;
  }

  // x, y, cx, cy
  bool Box(int64_t (&box)[4]) {
    // Stops after the fourth value without taking a comma, so that the caller can see whether an
    // optional field follows.
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !Comma()) return false;
      if (!Expression(0, kCoordinate, &box[i])) return false;
    }
    return true;
  }

  // A value: terms joined by "|", each a number, a name or "NOT <term>", which clears its bits
  // from what is on its left (starting from 'base'). A "-" before a number negates it.
  bool Expression(uint32_t base, const Range& range, int64_t* value) {
    // The value may end its line, and token_ is then already on the next one; a message about the
    // value needs the line where it began.
    const int line = token_.line;
    int64_t result = base;
    bool first = true;
    while (true) {
      bool negate = false;
      if (token_.kind == Token::kWord && token_.text == "NOT") {
        negate = true;
        if (!Next()) return false;
      }
      int64_t term = 0;
      if (!Term(range, &term)) return false;
      if (negate) {
        // Only the term right after NOT is cleared. For a control, "NOT WS_VISIBLE | SS_LEFT"
        // starts at 0x50000000, drops 0x10000000 to give 0x40000000, then adds 0.
        result = static_cast<uint32_t>(result) & ~static_cast<uint32_t>(term);
      } else if (first && base == 0) {
        result = term;  // kept signed, so that -1 is range-checked as itself
      } else {
        result = static_cast<uint32_t>(result) | static_cast<uint32_t>(term);
      }
      first = false;
      if (!(token_.kind == Token::kPunctuation && token_.text == "|")) break;
      if (!Next()) return false;
    }
    // Numbers were checked one by one in NumberOf, but names were not, and joining terms can give
    // a new value, so the result is checked again.
    if (result < range.lowest || result > range.highest) {
      return FailAt(line, "value " + std::to_string(result) + " does not fit " + range.field);
    }
    *value = result;
    return true;
  }

  // The tokenizer delivers "-" as a token of its own, so the sign is taken here and handed to
  // NumberOf, which needs it to check the range.
  bool Term(const Range& range, int64_t* value) {
    bool minus = false;
    if (token_.kind == Token::kPunctuation && token_.text == "-") {
      minus = true;
      if (!Next()) return false;
    }
    if (token_.kind != Token::kWord) return Fail("expected a number or a name");
    if (IsNumberToken()) {
      if (!NumberOf(token_, range, value, minus)) return false;
    } else {
      uint32_t named = 0;
      // Names count from the #include onwards, as the script is read once from top to bottom.
      if (!namesIncluded_ || !LookUpWindowsName(token_.text, &named)) {
        return Fail("unknown name \"" + token_.text + "\"" +
                    (namesIncluded_ ? "" : " (the script does not include <windows.h>)"));
      }
      *value = minus ? -static_cast<int64_t>(named) : named;
    }
    return Next();
  }

  // Reading text[0] relies on a word holding at least one character, which Next ensures. A word
  // such as 5abc counts as a number here and is refused by NumberOf.
  bool IsNumberToken() const {
    return token_.kind == Token::kWord && std::isdigit(static_cast<unsigned char>(token_.text[0]));
  }

  // Decimal or 0x hexadecimal, with an optional L or U suffix; refused when it leaves 'range'.
  bool NumberOf(const Token& token, const Range& range, int64_t* value, bool minus = false) {
    std::string digits = token.text;
    // L and U are not hexadecimal digits, so stripping them cannot shorten the value: 0x10L
    // becomes 0x10, which is 16.
    while (!digits.empty() && (std::toupper(static_cast<unsigned char>(digits.back())) == 'L' ||
                               std::toupper(static_cast<unsigned char>(digits.back())) == 'U')) {
      digits.pop_back();
    }
    int base = 10;
    size_t start = 0;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      start = 2;
    }
    if (start == digits.size()) return FailAt(token.line, "bad number \"" + token.text + "\"");
    uint64_t parsed = 0;
    for (size_t i = start; i < digits.size(); ++i) {
      const int c = std::tolower(static_cast<unsigned char>(digits[i]));
      const int digit = std::isdigit(c)                          ? c - '0'
                        : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                               : -1;
      if (digit < 0) return FailAt(token.line, "bad number \"" + token.text + "\"");
      parsed = parsed * base + digit;
      // Checked after each digit, which keeps the 64-bit sum from overflowing: it is at most
      // 0xFFFFFFFF before a step, and 16 times that plus 15 still fits.
      if (parsed > 0xFFFFFFFFull) {
        return FailAt(token.line, "number " + token.text + " does not fit " + range.field);
      }
    }
    const int64_t magnitude = static_cast<int64_t>(parsed);
    // The sign is applied before the range check, so a coordinate of -32768 passes and -32769 is
    // refused.
    const int64_t signedValue = minus ? -magnitude : magnitude;
    if (signedValue < range.lowest || signedValue > range.highest) {
      return FailAt(token.line, "number " + std::string(minus ? "-" : "") + token.text +
                                    " does not fit " + range.field);
    }
    *value = signedValue;
    return true;
  }

  bool String(std::string* value) {
    if (token_.kind != Token::kString) return Fail("expected a string in quotes");
    *value = token_.text;
    return Next();
  }

  bool IsComma() const { return token_.kind == Token::kPunctuation && token_.text == ","; }

  bool Comma() {
    if (!IsComma()) return Fail("expected \",\"");
    return Next();
  }

  // ---- Files

  bool FindFile(const std::string& name, std::string* path) {
    // An absolute path is not probed here; if the file is absent, the Read that follows in
    // FileContents fails.
    if (!name.empty() && name[0] == '/') {
      *path = name;
      return true;
    }
    for (const std::string& folder : options_.searchFolders) {
      const std::string candidate = folder + "/" + name;
      std::string probe;
      // Probes by reading the file, so that the search also works with a caller's readFile, which
      // has no separate test for existence. The first folder that has the file wins, and
      // FileContents then reads it again.
      if (Read(candidate, &probe)) {
        *path = candidate;
        return true;
      }
    }
    return false;
  }

  bool Read(const std::string& path, std::string* bytes) {
    return options_.readFile ? options_.readFile(path, bytes) : ReadWholeFile(path, bytes);
  }

  // ---- Tokens

  // Moves to the next token; false (with the error) on text that is no token.
  bool Next() {
    // Loops because a directive may be followed by more blanks, comments and directives before the
    // next token.
    while (true) {
      SkipBlanksAndComments();
      // SkipBlanksAndComments returns nothing; an unclosed comment shows only in error.
      if (!error.empty()) return false;
      if (pos_ < text_.size() && text_[pos_] == '#' && AtLineStart()) {
        if (!Directive()) return false;
        continue;
      }
      break;
    }
    token_ = Token();
    token_.line = line_;
    // The end of the text is a token, not a failure: the kind stays kEnd, and calling again gives
    // the same.
    if (pos_ >= text_.size()) return true;
    const char c = text_[pos_];
    if (c == '"') return StringToken();
    // A digit may start a word, so 139 and 0x10L each arrive whole, and callers tell numbers from
    // names by the first character.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      token_.kind = Token::kWord;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
        token_.text += text_[pos_++];
      }
      return true;
    }
    if (c == ',' || c == '|' || c == '-') {
      token_.kind = Token::kPunctuation;
      token_.text = std::string(1, c);
      ++pos_;
      return true;
    }
    return FailAt(line_, std::string("unexpected character '") + c + "'");
  }

  // Looks back over spaces and tabs. A "#" after anything else on its line, even a closed comment,
  // is not a directive and becomes an unexpected character.
  bool AtLineStart() const {
    for (size_t i = pos_; i > 0; --i) {
      const char before = text_[i - 1];
      if (before == '\n') return true;
      if (before != ' ' && before != '\t') return false;
    }
    return true;
  }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const int startLine = line_;
        const size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string::npos) {
          FailAt(startLine, "comment without its closing */");
          return;
        }
        // The jump to the end of the comment bypasses the newline branch above, so its lines are
        // counted here; otherwise later messages would name too low a line.
        for (size_t i = pos_; i < end; ++i)
          if (text_[i] == '\n') ++line_;
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  // "#include <windows.h>" makes the system's names known; nothing else is preprocessed.
  bool Directive() {
    const size_t end = text_.find('\n', pos_);
    std::string line = text_.substr(pos_, end == std::string::npos ? end : end - pos_);
    // Stops on the newline, not past it, so that SkipBlanksAndComments counts the line.
    pos_ = end == std::string::npos ? text_.size() : end;
    const size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    std::string compact;
    // Dropping all white space lets "# include <windows.h>" match as well, and removes the
    // carriage return of a CRLF file.
    for (char c : line)
      if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    if (compact == "#include<windows.h>" || compact == "#include\"windows.h\"") {
      namesIncluded_ = true;
      return true;
    }
    if (compact.compare(0, 8, "#include") == 0) {
      return FailAt(line_, "cannot include " + compact.substr(8) + ": only <windows.h> is known");
    }
    return FailAt(line_, "unsupported preprocessor line \"" + line + "\"");
  }

  // A string in double quotes on one line: "" or \" is a quote; \\ \n \r \t escapes.
  bool StringToken() {
    token_.kind = Token::kString;
    // The loop's start steps over the opening quote. Inside, a two-character sequence advances
    // once in the body and once in the loop's own step.
    for (++pos_; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '\n' || c == '\r') break;
      if (c == '"') {
        // A doubled quote has to be tried before the closing one: """" is a string holding one
        // quote, not two empty strings.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          token_.text += '"';
          ++pos_;
          continue;
        }
        ++pos_;
        return true;
      }
      // Bytes::Text widens each byte to one UTF-16 unit, so a two-byte UTF-8 letter would come out
      // as two wrong characters.
      if (static_cast<unsigned char>(c) >= 0x80) return FailAt(line_, "a text may hold ASCII only");
      if (c == '\\') {
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        // The two strings run in parallel: the position of the escape letter in from picks the
        // character in to. The letter t is at index 4, which gives a tab.
        const char* const from = "\\\"nrt";
        const char* const to = "\\\"\n\r\t";
        const char* found = next ? std::char_traits<char>::find(from, 5, next) : nullptr;
        if (!found) return FailAt(line_, std::string("unknown escape \\") + next);
        token_.text += to[found - from];
        ++pos_;
        continue;
      }
      token_.text += c;
    }
    return FailAt(token_.line, "string without its closing quote");
  }

  static std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  bool Fail(const std::string& reason) { return FailAt(token_.line, reason); }

  // Returns false so that callers can fail in one statement. The first reason is the most exact
  // one, so a general message from a caller further up does not replace it.
  bool FailAt(int line, const std::string& reason) {
    if (error.empty()) error = name_ + ":" + std::to_string(line) + ": " + reason;
    return false;
  }

  const std::string& text_;
  const std::string& name_;
  const ResourceScriptOptions& options_;
  size_t pos_ = 0;
  int line_ = 1;
  bool namesIncluded_ = false;
  Token token_;
};

}  // namespace

bool CompileResourceScript(const std::string& script, const std::string& scriptName,
                           const ResourceScriptOptions& options,
                           std::vector<CompiledResource>* resources, std::string* error) {
  // Results of an earlier call are dropped first, even if this script then fails.
  resources->clear();
  Compiler compiler(script, scriptName, options);
  if (compiler.Compile(resources)) return true;
  // A null error is allowed, for callers who need only the result; on success *error is left as it
  // was.
  if (error) *error = compiler.error;
  return false;
}
