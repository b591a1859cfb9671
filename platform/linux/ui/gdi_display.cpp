// GDI drawing on the X display through the display toolkit's drawing calls (see gdi_display.h).
#include "gdi_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ansi_text.h"
#include "display_toolkit.h"

namespace zrt::ui::gdi::display {
namespace {

// The toolkit's faces: 0 to 3 DejaVu Sans plain, bold, italic, bold italic; 4 to 7 the same of
// DejaVu Sans Mono.
int currentFace = 0;
// Face and size are shared by the whole process, not kept per device context: UseFont sets both,
// and DrawString, Metrics and TextWidth read them, so UseFont must run before those calls whenever
// the font changes.
int currentSize = 13;

// A font counts as fixed pitch by its pitch bits or, failing those, by a fragment of its face name
// in any letter case, so "Courier New" matches even when the pitch is left at default.
bool IsFixedPitch(const LOGFONTA& font) {
  if ((font.lfPitchAndFamily & 3) == FIXED_PITCH) return true;
  // strnlen stops at the field's size, so a name that fills lfFaceName without a terminator is not
  // read past its end.
  std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  for (char& c : face) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return face.find("courier") != std::string::npos || face.find("mono") != std::string::npos ||
         face.find("console") != std::string::npos;
}

// A positive height is the cell height, which holds about 15 % internal leading.
int PixelSize(LONG height) {
  if (height < 0) return static_cast<int>(-height);
  // A cell height of 16 gives 13.76, so 14 pixels.
  if (height > 0) return std::max(1, static_cast<int>(std::lround(height * 0.86)));
  return 13;
}

}  // namespace

bool Available() { return Toolkit() != nullptr; }

void EnsurePixmap(Bitmap& bitmap) {
  if (bitmap.pixmap || !Available()) return;
  const int w = std::max(1, bitmap.width), h = std::max(1, bitmap.height);
  // For a bitmap still held as a DIB, this call decodes the pixels, which LoadBitmapA put off
  // until now.
  const std::vector<uint32_t>& pixels = bitmap.Pixels();
  bitmap.pixmap = Toolkit()->CreatePixmap(w, h, pixels.data(), pixels.size());
}

void FreePixmap(unsigned long pixmap) {
  if (pixmap && Available()) Toolkit()->FreePixmap(pixmap);
}

bool Draw(DeviceContext& dc, const std::function<void(int dx, int dy)>& draw) {
  if (!Available()) return false;
  if (dc.type == DcType::Memory) {
    Bitmap* bitmap = FindBitmap(dc.bitmap);
    if (!bitmap) return false;
    EnsurePixmap(*bitmap);
    Toolkit()->DrawInto(bitmap->pixmap, [&] {
      // The bitmap's pixmap is made on first use, and the clip keeps drawing within the bitmap's
      // own size.
      Toolkit()->PushClip(0, 0, bitmap->width, bitmap->height);
      draw(dc.viewport.x, dc.viewport.y);
      Toolkit()->PopClip();
    });
    return true;
  }
  const PaintTarget* target = CurrentPaintTarget();
  // A window DC can draw only while its own window is the one being painted; a screen DC never
  // can.
  if (dc.type == DcType::Screen || !target || target->window != dc.window) return false;
  RECT client{};
  GetClientRect(dc.window, &client);
  const RECT& u = target->update;
  // Drawing is limited to the overlap of client area and update rectangle: a client 200 wide with
  // an update from 150 to 260 leaves 150 to 200.
  const int left = std::max(client.left, u.left), top = std::max(client.top, u.top);
  const int right = std::min(client.right, u.right), bottom = std::min(client.bottom, u.bottom);
  // An empty overlap still returns true, although draw is not called: the DC has a target, there
  // is just nothing to paint.
  if (left >= right || top >= bottom) return true;
  Toolkit()->PushClip(target->originX + left, target->originY + top, right - left, bottom - top);
  draw(target->originX + dc.viewport.x, target->originY + dc.viewport.y);
  Toolkit()->PopClip();
  return true;
}

// The primitives run inside Draw only, so with a display.
void PushClip(int x, int y, int width, int height) { Toolkit()->PushClip(x, y, width, height); }

void PopClip() { Toolkit()->PopClip(); }

void FillRect(int x, int y, int width, int height, COLORREF colour) {
  if (width <= 0 || height <= 0) return;
  Toolkit()->FillRect(x, y, width, height, colour);
}

void CopyPixmap(unsigned long source, int sourceX, int sourceY, int width, int height, int x,
                int y) {
  if (width > 0 && height > 0) Toolkit()->CopyPixmap(source, sourceX, sourceY, width, height, x, y);
}

void DrawString(const std::string& ansiText, int x, int y, COLORREF colour, int angle,
                bool underline) {
  if (!Available() || ansiText.empty()) return;
  Toolkit()->DrawString(Utf8FromAnsi(ansiText), x, y, colour, angle, underline, currentFace,
                      currentSize);
}

void UseFont(const LOGFONTA& font) {
  // Bold adds 1, italic 2 and fixed pitch 4, so a bold italic fixed font is face 7.
  const int style = (font.lfWeight >= 600 ? 1 : 0) + (font.lfItalic ? 2 : 0);
  currentFace = (IsFixedPitch(font) ? 4 : 0) + style;
  currentSize = PixelSize(font.lfHeight);
}

FontMetrics Metrics() {
  if (!Available()) {
    // At size 13 these estimates are a height of 15, an ascent of 12 and an average width of 7.
    return FontMetrics{static_cast<int>(std::lround(currentSize * 1.17)),
                       static_cast<int>(std::lround(currentSize * 0.93)),
                       std::max(1, static_cast<int>(std::lround(currentSize * 0.55)))};
  }
  FontMetrics metrics{};
  Toolkit()->Metrics(currentFace, currentSize, &metrics.height, &metrics.ascent,
                   &metrics.averageWidth);
  return metrics;
}

int TextWidth(const std::string& ansiText) {
  // The text has one byte per character, so its length times the average width is the estimate.
  if (!Available()) return static_cast<int>(ansiText.size()) * Metrics().averageWidth;
  return Toolkit()->TextWidth(Utf8FromAnsi(ansiText), currentFace, currentSize);
}

COLORREF ScreenPixel(int x, int y) {
  if (!Available()) return CLR_INVALID;
  const SIZE screen = ScreenSize();
  if (x < 0 || y < 0 || x >= screen.cx || y >= screen.cy) return CLR_INVALID;
  return Toolkit()->ScreenPixel(x, y);
}

COLORREF PixmapPixel(const Bitmap& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return CLR_INVALID;
  // Without a pixmap the colour comes from the decoded pixels, which also works with no display.
  if (!bitmap.pixmap) {
    const std::vector<uint32_t>& pixels = bitmap.Pixels();
    if (pixels.empty()) return CLR_INVALID;
    const uint32_t p = pixels[static_cast<size_t>(y) * bitmap.width + x];
    // The stored pixel is 0xRRGGBB while a COLORREF has red in its low byte: 0x112233 becomes
    // 0x332211.
    return RGB(p >> 16, p >> 8, p);
  }
  return Toolkit()->PixmapPixel(bitmap.pixmap, x, y);
}

void ShowCursorShape(int systemCursorId) {
  if (Available()) Toolkit()->ShowCursorShape(systemCursorId);
}

}  // namespace zrt::ui::gdi::display
