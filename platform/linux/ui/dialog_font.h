// The font of the dialogs and of the message boxes that stand beside them.
#pragma once

#include <string>

#include "win32.h"

namespace zrt::ui {

// A dialog template's font, at 96 pixels per inch; by default the system's dialog font, the
// 8-point MS Shell Dlg of the launcher's templates. Deleted with the object.
class DialogFont {
 public:
  explicit DialogFont(int points = 8, const std::string& faceName = "MS Shell Dlg",
                      int weight = FW_NORMAL, bool italic = false) {
    LOGFONTA font{};
    font.lfHeight = -(points * 96 + 36) / 72;  // rounded to whole pixels
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    faceName.copy(font.lfFaceName, LF_FACESIZE - 1);
    handle_ = CreateFontIndirectA(&font);
  }
  ~DialogFont() {
    if (handle_) DeleteObject(handle_);
  }
  DialogFont(const DialogFont&) = delete;
  DialogFont& operator=(const DialogFont&) = delete;

  HFONT Handle() const { return handle_; }

 private:
  HFONT handle_ = nullptr;
};

}  // namespace zrt::ui
