// A compiled dialog template (RT_DIALOG) as CreateDialogIndirectParamA reads it: the input is
// the template's bytes. The reader must stay inside them, and whatever it accepts must be
// something the dialog manager can make windows of.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/linux/ui/dialog_template.h"

namespace {

bool IsShort(int value) { return value >= -0x8000 && value <= 0x7FFF; }

bool Inside(const void* pointer, const uint8_t* data, size_t size) {
  const auto at = reinterpret_cast<uintptr_t>(pointer);
  const auto start = reinterpret_cast<uintptr_t>(data);
  return at >= start && at - start < size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrt::ui::DialogTemplate dialog;
  std::string error;
  if (!zrt::ui::ReadDialogTemplate(data, size, &dialog, &error)) {
    fuzz::Require(error.find(" at byte ") != std::string::npos, "a refusal names its byte");
    return 0;
  }
  fuzz::Require(IsShort(dialog.x) && IsShort(dialog.y) && IsShort(dialog.cx) && IsShort(dialog.cy),
                "the dialog's place and size are 16-bit fields");
  fuzz::Require(dialog.className.find('\0') == std::string::npos,
                "a dialog class by name ends at its zero (one by atom is refused)");
  // Every character read is two bytes of the input, every item at least 22.
  fuzz::Require(dialog.caption.size() + dialog.faceName.size() <= size / 2,
                "the texts come from the input");
  fuzz::Require(dialog.items.size() <= size / 22, "every item comes from the input");
  for (const zrt::ui::DialogItem& item : dialog.items) {
    fuzz::Require(IsShort(item.x) && IsShort(item.y) && IsShort(item.cx) && IsShort(item.cy),
                  "a control's place and size are 16-bit fields");
    fuzz::Require(!item.className.empty(), "every control has a class");
    fuzz::Require(item.text.find('\0') == std::string::npos, "texts end at their zero");
    fuzz::Require(!item.creationData || Inside(item.creationData, data, size),
                  "creation data lies inside the template");
  }
  return 0;
}
