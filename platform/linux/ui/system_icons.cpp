// Linux layer, in place of the system (win32_user.h).
// The system's icons (IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK), drawn with the GDI
// subset at the icon size: a yellow warning triangle with an exclamation mark, and discs with
// a question mark (blue), a cross (red) or an "i" (blue). An icon handle is the icon's id.
#include <algorithm>
#include <cmath>

#include "win32.h"

namespace {

const int kIconSize = 32;

struct IconLook {
  ULONG_PTR id;
  bool triangle;      // else a disc
  COLORREF fill;
  COLORREF outline;
  const char* glyph;  // drawn bold in the middle
  COLORREF glyphColour;
};

const IconLook kIcons[] = {
    {32513, false, 0x2020D0, 0x101080, "X", 0xFFFFFF},
    {32514, false, 0xC07020, 0x804010, "?", 0xFFFFFF},
    {32515, true, 0x00D8FF, 0x303030, "!", 0x000000},
    {32516, false, 0xC07020, 0x804010, "i", 0xFFFFFF},
};

const IconLook* LookOf(HICON icon) {
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(icon);
  for (const IconLook& look : kIcons) {
    if (look.id == id) return &look;
  }
  return nullptr;
}

void Span(HDC dc, int left, int right, int y, COLORREF colour) {
  if (left >= right) return;
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT row{left, y, right, y + 1};
  FillRect(dc, &row, brush);
  DeleteObject(brush);
}

// The shape's extent on row `row` of the icon, `inset` pixels inside its outline.
void ShapeRow(const IconLook& look, int row, int inset, int* left, int* right) {
  if (look.triangle) {
    // Apex at the top centre, base on the bottom row but one.
    const int top = 1 + inset * 2, bottom = kIconSize - 2 - inset;
    if (row < top || row > bottom) {
      *left = *right = 0;
      return;
    }
    const int half = (row - top) * (kIconSize / 2 - 1 - inset) / std::max(1, bottom - top) + 1;
    *left = kIconSize / 2 - half;
    *right = kIconSize / 2 + half;
    return;
  }
  const double radius = kIconSize / 2.0 - 1 - inset, centre = kIconSize / 2.0;
  const double dy = row + 0.5 - centre;
  if (std::fabs(dy) >= radius) {
    *left = *right = 0;
    return;
  }
  const double half = std::sqrt(radius * radius - dy * dy);
  *left = static_cast<int>(std::lround(centre - half));
  *right = static_cast<int>(std::lround(centre + half));
}

void DrawGlyph(HDC dc, int x, int y, const IconLook& look) {
  LOGFONTA font{};
  font.lfHeight = -20;
  font.lfWeight = FW_BOLD;
  HFONT glyphFont = CreateFontIndirectA(&font);
  HGDIOBJ previousFont = SelectObject(dc, glyphFont);
  const COLORREF previousColour = SetTextColor(dc, look.glyphColour);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  // The triangle's glyph sits lower, in the wide part of the shape.
  RECT box{x, y + (look.triangle ? 4 : 0), x + kIconSize, y + kIconSize};
  DrawTextA(dc, look.glyph, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColour);
  SelectObject(dc, previousFont);
  DeleteObject(glyphFont);
}

}  // namespace

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  // The launcher's modules carry no icon resources: only the system's icons exist.
  HICON icon = reinterpret_cast<HICON>(const_cast<LPSTR>(name));
  if (module || !IS_INTRESOURCE(name) || !LookOf(icon)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return icon;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const IconLook* look = LookOf(icon);
  if (!dc || !look) return FALSE;
  for (int row = 0; row < kIconSize; ++row) {
    int left = 0, right = 0;
    ShapeRow(*look, row, 0, &left, &right);
    Span(dc, x + left, x + right, y + row, look->outline);
    ShapeRow(*look, row, 1, &left, &right);
    Span(dc, x + left, x + right, y + row, look->fill);
  }
  DrawGlyph(dc, x, y, *look);
  return TRUE;
}
