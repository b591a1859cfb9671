// Line layout of DrawTextA, shared with the edit control: breaks at line ends and, with
// DT_WORDBREAK, at blanks to fit a width, measured in the font last given to
// display::UseFont.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

namespace zrt::ui::gdi {

struct TextLine {
  std::string text;
  int width;
};

std::vector<TextLine> LayoutText(const std::string& text, UINT format, int maxWidth);

}  // namespace zrt::ui::gdi
