// A dialog template resource as the dialogs read it: the input is the template's script. What
// it accepts must fit a compiled template's fields, so no later step computes with a wrapped
// number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialog_template.h"
#include "fuzz_support.h"

namespace {

bool IsCoordinate(int value) { return value >= 0 && value <= 0x7FFF; }

bool FitsFields(int x, int y, int cx, int cy) {
  return IsCoordinate(x) && IsCoordinate(y) && IsCoordinate(cx) && IsCoordinate(cy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrt::ui::DialogTemplate dialog;
  std::string error;
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (!zrt::ui::ParseDialogTemplate(script, &dialog, &error)) {
    fuzz::Require(error.compare(0, 5, "line ") == 0, "a refusal names its line");
    return 0;
  }
  fuzz::Require(FitsFields(dialog.x, dialog.y, dialog.cx, dialog.cy),
                "the dialog's place and size fit 16-bit fields");
  fuzz::Require(dialog.pointSize >= 0 && dialog.pointSize <= 0xFFFF, "the point size is a WORD");
  for (const zrt::ui::DialogItem& item : dialog.items) {
    fuzz::Require(FitsFields(item.x, item.y, item.cx, item.cy),
                  "a control's place and size fit 16-bit fields");
    fuzz::Require((item.style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE) ||
                      script.find("NOT") != std::string::npos,
                  "a control is a visible child unless its style says NOT");
  }
  return 0;
}
