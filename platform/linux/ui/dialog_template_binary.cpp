// Linux layer, in place of the system (win32_user.h).
// Compiled dialog templates (RT_DIALOG as resource compilers write it), read with every
// length checked against the bytes given: a template is outside input.
#include <cstdint>
#include <cstring>

#include "ansi_text.h"
#include "dialog_template.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

const uint16_t kExtendedSignature = 0xFFFF;
const uint16_t kOrdinalMark = 0xFFFF;

const char* PredefinedClass(uint16_t atom) {
  switch (atom) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    default: return nullptr;
  }
}

// A cursor over the template's bytes; every read checks what is left, and the first failure
// sticks, so a caller checks once at the end of a group of reads.
class Reader {
 public:
  Reader(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}

  bool Ok() const { return ok_; }
  size_t Offset() const { return offset_; }
  const char* Problem() const { return problem_; }
  const void* Here() const { return data_ + offset_; }

  uint16_t Word() {
    uint16_t value = 0;
    if (Take(2, "truncated")) {
      value = static_cast<uint16_t>(data_[offset_ - 2] | data_[offset_ - 1] << 8);
    }
    return value;
  }
  uint32_t Dword() {
    const uint32_t low = Word();
    return low | static_cast<uint32_t>(Word()) << 16;
  }
  int Short() { return static_cast<int16_t>(Word()); }
  uint8_t Byte() { return Take(1, "truncated") ? data_[offset_ - 1] : 0; }

  // Skips count bytes.
  void Skip(size_t count) { Take(count, "creation data runs past the end"); }
  // To the next multiple of four from the template's start.
  void AlignToDword() { Take((4 - offset_ % 4) % 4, "truncated"); }

  // A zero-terminated UTF-16 string.
  std::string String() {
    std::string text;
    for (;;) {
      const uint16_t unit = Word();
      if (!ok_ || unit == 0) return text;
      text += AnsiOfCodePoint(unit);
    }
  }

  // sz_Or_Ord: 0x0000 none, 0xFFFF and an ordinal, else a string. *ordinal gets the ordinal
  // (0 when there is none or a string).
  std::string StringOrOrdinal(uint16_t* ordinal) {
    *ordinal = 0;
    if (!ok_ || size_ - offset_ < 2) {
      Take(2, "truncated");
      return std::string();
    }
    const uint16_t first = static_cast<uint16_t>(data_[offset_] | data_[offset_ + 1] << 8);
    if (first == 0) {
      Word();
      return std::string();
    }
    if (first == kOrdinalMark) {
      Word();
      *ordinal = Word();
      return std::string();
    }
    return String();
  }

  bool Fail(const char* problem) {
    if (ok_) {
      ok_ = false;
      problem_ = problem;
    }
    return false;
  }

 private:
  bool Take(size_t count, const char* problem) {
    if (!ok_) return false;
    if (count > size_ - offset_) return Fail(problem);  // offset_ <= size_ always holds
    offset_ += count;
    return true;
  }

  const unsigned char* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
  const char* problem_ = "";
};

bool ReadItem(Reader& in, bool extended, DialogItem* item) {
  in.AlignToDword();
  if (extended) {
    in.Dword();  // help id
    item->exStyle = in.Dword();
    item->style = in.Dword();
  } else {
    item->style = in.Dword();
    item->exStyle = in.Dword();
  }
  item->x = in.Short();
  item->y = in.Short();
  item->cx = in.Short();
  item->cy = in.Short();
  item->id = extended ? static_cast<int>(in.Dword()) : in.Word();
  uint16_t classAtom = 0;
  item->className = in.StringOrOrdinal(&classAtom);
  if (!in.Ok()) return false;
  if (classAtom) {
    const char* predefined = PredefinedClass(classAtom);
    if (!predefined) return in.Fail("a control's class is not a predefined atom");
    item->className = predefined;
  } else if (item->className.empty()) {
    return in.Fail("a control has no class");
  }
  uint16_t titleOrdinal = 0;  // a resource id (an icon's): the control gets no text
  item->text = in.StringOrOrdinal(&titleOrdinal);
  const uint16_t extraCount = in.Word();
  if (!in.Ok()) return false;
  item->creationData = extraCount ? in.Here() : nullptr;
  in.Skip(extraCount);
  return in.Ok();
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* dialog,
                        std::string* error) {
  Reader in(data, size);
  *dialog = DialogTemplate();
  const uint16_t version = in.Word();
  const uint16_t signature = in.Word();
  const bool extended = signature == kExtendedSignature;
  if (in.Ok() && extended && version != 1) in.Fail("unknown extended template version");
  uint16_t count = 0;
  if (extended) {
    in.Dword();  // help id
    dialog->exStyle = in.Dword();
    dialog->style = in.Dword();
  } else {
    dialog->style = version | static_cast<DWORD>(signature) << 16;
    dialog->exStyle = in.Dword();
  }
  count = in.Word();
  dialog->x = in.Short();
  dialog->y = in.Short();
  dialog->cx = in.Short();
  dialog->cy = in.Short();
  uint16_t menu = 0, classAtom = 0;
  in.StringOrOrdinal(&menu);  // the layer has no menus
  dialog->className = in.StringOrOrdinal(&classAtom);
  if (in.Ok() && classAtom) in.Fail("a dialog class given by atom");
  dialog->caption = in.String();
  if (dialog->style & DS_SETFONT) {
    dialog->pointSize = in.Word();
    if (extended) {
      dialog->weight = in.Word();
      dialog->italic = in.Byte() != 0;
      in.Byte();  // character set: every face maps to one font here
    }
    dialog->faceName = in.String();
  }
  for (uint16_t i = 0; in.Ok() && i < count; ++i) {
    DialogItem item;
    if (ReadItem(in, extended, &item)) dialog->items.push_back(std::move(item));
  }
  if (in.Ok()) return true;
  if (error) *error = std::string(in.Problem()) + " at byte " + std::to_string(in.Offset());
  return false;
}

}  // namespace zrt::ui
