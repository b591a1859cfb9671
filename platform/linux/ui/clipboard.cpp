// The display's clipboard, for the edit control's Copy.
#include <string>

#include "ansi_text.h"
#include "display_toolkit.h"
#include "window_core.h"

namespace zrt::ui {

void SetClipboardText(const std::string& ansiText) {
  DisplayToolkit* display = Toolkit();
  // Without a toolkit the copy is silently dropped.
  if (!display) return;
  std::string text;
  text.reserve(ansiText.size());
  for (size_t i = 0; i < ansiText.size(); ++i) {
    // Only the CR of a CR LF pair goes, so "a\r\nb" becomes "a\nb"; a lone CR stays, even at the
    // very end.
    if (ansiText[i] == '\r' && i + 1 < ansiText.size() && ansiText[i + 1] == '\n') continue;
    text += ansiText[i];
  }
  display->CopyToClipboard(Utf8FromAnsi(text));
}

}  // namespace zrt::ui
