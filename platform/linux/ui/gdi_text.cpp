#include "gdi_text.h"

#include "gdi_display.h"

namespace zrt::ui::gdi {
namespace {

// Tab stops every eight characters.
std::string ExpandTabs(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out.append(8 - out.size() % 8, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> SplitParagraphs(const std::string& text) {
  std::vector<std::string> paragraphs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += c;
    }
  }
  return paragraphs;
}

// The longest prefix of text (at least one character) whose width fits.
size_t FittingLength(const std::string& text, int maxWidth) {
  size_t length = 1;
  while (length < text.size() && display::TextWidth(text.substr(0, length + 1)) <= maxWidth) {
    ++length;
  }
  return length;
}

// Greedy word wrap: a line ends at the last blank that fits; a word wider than the whole line
// is broken where it must be, so no text is ever lost.
void WrapParagraph(std::string paragraph, int maxWidth, std::vector<TextLine>& lines) {
  while (true) {
    const int width = display::TextWidth(paragraph);
    if (width <= maxWidth || paragraph.empty()) {
      lines.push_back({paragraph, width});
      return;
    }
    const size_t fit = FittingLength(paragraph, maxWidth);
    size_t cut = paragraph.rfind(' ', fit);
    size_t next;
    if (cut == std::string::npos || cut == 0) {
      cut = fit;
      next = fit;
    } else {
      next = cut + 1;
    }
    std::string line = paragraph.substr(0, cut);
    lines.push_back({line, display::TextWidth(line)});
    paragraph.erase(0, next);
    if (paragraph.empty()) return;
  }
}

}  // namespace

std::vector<TextLine> LayoutText(const std::string& text, UINT format, int maxWidth) {
  std::string source = (format & DT_EXPANDTABS) ? ExpandTabs(text) : text;
  std::vector<TextLine> lines;
  if (format & DT_SINGLELINE) {
    std::string flat;
    for (char c : source) {
      if (c != '\r' && c != '\n') flat += c;
    }
    lines.push_back({flat, display::TextWidth(flat)});
    return lines;
  }
  for (const std::string& paragraph : SplitParagraphs(source)) {
    if ((format & DT_WORDBREAK) && maxWidth > 0) {
      WrapParagraph(paragraph, maxWidth, lines);
    } else {
      lines.push_back({paragraph, display::TextWidth(paragraph)});
    }
  }
  return lines;
}

}  // namespace zrt::ui::gdi
