// The display's clipboard, for the edit control's Copy.
#include <FL/Fl.H>
#include <string>

#include "ansi_text.h"
#include "window_core.h"

namespace zrt::ui {

void SetClipboardText(const std::string& ansiText) {
  if (ActiveBackend() != Backend::Display) return;
  std::string text;
  text.reserve(ansiText.size());
  for (size_t i = 0; i < ansiText.size(); ++i) {
    if (ansiText[i] == '\r' && i + 1 < ansiText.size() && ansiText[i + 1] == '\n') continue;
    text += ansiText[i];
  }
  const std::string utf8 = Utf8FromAnsi(text);
  Fl::copy(utf8.c_str(), static_cast<int>(utf8.size()), 1);  // 1: CLIPBOARD, not PRIMARY
}

}  // namespace zrt::ui
