// GDI drawing on the X display through FLTK's drawing calls (see gdi_display.h).
#include "gdi_display.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ansi_text.h"

namespace zrt::ui::gdi::display {
namespace {

// FLTK font slots of our own: DejaVu Sans and DejaVu Sans Mono, each plain, bold, italic and
// bold italic (Xft's name prefixes ' ', 'B', 'I', 'P').
const Fl_Font kFirstSlot = FL_FREE_FONT + 8;
// UseFont computes an index into this table: 4 for the fixed-pitch family, plus 1 for bold, plus 2
// for italic. The order must match that sum. FLTK keeps the pointers without copying the names, so
// the strings need static lifetime.
const char* const kFaceNames[] = {" DejaVu Sans",      "BDejaVu Sans",      "IDejaVu Sans",
                                  "PDejaVu Sans",      " DejaVu Sans Mono", "BDejaVu Sans Mono",
                                  "IDejaVu Sans Mono", "PDejaVu Sans Mono"};

// Face and size chosen by the last UseFont. Measuring and drawing pass them to fl_font again each
// time, because FLTK's own current font can be changed by other drawing.
Fl_Font currentFace = kFirstSlot;
int currentSize = 13;

// Runs its loop once, on the first UseFont, before any of the slots is used.
void RegisterFaces() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (int i = 0; i < 8; ++i) Fl::set_font(static_cast<Fl_Font>(kFirstSlot + i), kFaceNames[i]);
}

bool IsFixedPitch(const LOGFONTA& font) {
  // The low two bits hold the pitch. When they do not say fixed, the lower-cased face name
  // decides, so "Courier New" still gets the monospaced family.
  if ((font.lfPitchAndFamily & 3) == FIXED_PITCH) return true;
  // A name may fill the whole array without a terminator, hence the bounded length.
  std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  for (char& c : face) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return face.find("courier") != std::string::npos || face.find("mono") != std::string::npos ||
         face.find("console") != std::string::npos;
}

// A positive height is the cell height, which holds about 15 % internal leading.
int PixelSize(LONG height) {
  // A negative height is the character height itself, so -13 gives 13. A height of 16 gives 16 *
  // 0.86 = 13.76, rounded to 14, and zero takes the default of 13.
  if (height < 0) return static_cast<int>(-height);
  if (height > 0) return std::max(1, static_cast<int>(std::lround(height * 0.86)));
  return 13;
}

void SetColour(COLORREF colour) { fl_color(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF ReadPixel(unsigned long drawable, int x, int y) {
  // Pushes out queued drawing and waits until the server has processed it, so the pixel read
  // reflects it.
  XSync(fl_display, False);
  XImage* image = XGetImage(fl_display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return CLR_INVALID;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const Visual* visual = fl_visual->visual;
  // Moves a channel down by its mask and scales it to 0..255. With mask 0xF800 the shift is 11 and
  // max is 31, so a field of 16 becomes 16 * 255 / 31 = 131. An empty mask must return early, as
  // the shift loop would find no set bit to stop at.
  auto channel = [value](unsigned long mask) -> BYTE {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<BYTE>(((value & mask) >> shift) * 255 / max);
  };
  return RGB(channel(visual->red_mask), channel(visual->green_mask), channel(visual->blue_mask));
}

}  // namespace

bool Available() { return ActiveBackend() == Backend::Display && fl_display; }

// The pixels are uploaded once. From then on the pixmap is what gets drawn on and read, and later
// changes to bitmap.pixels do not reach it.
void EnsurePixmap(Bitmap& bitmap) {
  if (bitmap.pixmap || !Available()) return;
  // X does not allow pixmaps of size zero, so each side is at least 1.
  const int w = std::max(1, bitmap.width), h = std::max(1, bitmap.height);
  bitmap.pixmap = fl_create_offscreen(w, h);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 0);
  // Both bounds are checked because the pixel count need not match the size. Surplus pixels are
  // ignored and absent ones stay black.
  for (size_t i = 0; i < bitmap.pixels.size() && i * 3 + 2 < rgb.size(); ++i) {
    // Pixels hold red in the third byte: 0xFF8040 is written as FF, 80, 40.
    rgb[i * 3] = static_cast<unsigned char>(bitmap.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(bitmap.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(bitmap.pixels[i]);
  }
  fl_begin_offscreen(bitmap.pixmap);
  fl_draw_image(rgb.data(), 0, 0, w, h, 3);
  fl_end_offscreen();
}

void FreePixmap(unsigned long pixmap) {
  if (pixmap && fl_display) fl_delete_offscreen(pixmap);
}

bool Draw(DeviceContext& dc, const std::function<void(int dx, int dy)>& draw) {
  if (!Available()) return false;
  // A memory DC can be drawn on whenever there is a display, since its target is the selected
  // bitmap's pixmap. Begin and end must stay paired, or later window drawing would go to the
  // pixmap.
  if (dc.type == DcType::Memory) {
    Bitmap* bitmap = FindBitmap(dc.bitmap);
    if (!bitmap) return false;
    EnsurePixmap(*bitmap);
    fl_begin_offscreen(bitmap->pixmap);
    fl_push_clip(0, 0, bitmap->width, bitmap->height);
    draw(dc.viewport.x, dc.viewport.y);
    fl_pop_clip();
    fl_end_offscreen();
    return true;
  }
  const PaintTarget* target = CurrentPaintTarget();
  // Window DCs have a target only while their own window is being painted, and screen DCs have
  // none.
  if (dc.type == DcType::Screen || !target || target->window != dc.window) return false;
  RECT client{};
  GetClientRect(dc.window, &client);
  const RECT& u = target->update;
  // Drawing is limited to the overlap of client and update area. A client area 0..200 and an
  // update 150..300 leave 150..200, a clip 50 wide.
  const int left = std::max(client.left, u.left), top = std::max(client.top, u.top);
  const int right = std::min(client.right, u.right), bottom = std::min(client.bottom, u.bottom);
  // The DC does have a target here, just no visible part of it, so this counts as success without
  // calling draw.
  if (left >= right || top >= bottom) return true;
  fl_push_clip(target->originX + left, target->originY + top, right - left, bottom - top);
  // The viewport origin shifts what is drawn but not the clip pushed above.
  draw(target->originX + dc.viewport.x, target->originY + dc.viewport.y);
  fl_pop_clip();
  return true;
}

void PushClip(int x, int y, int width, int height) {
  // Negative sizes become an empty clip that is still pushed, so the matching PopClip removes the
  // right entry.
  fl_push_clip(x, y, std::max(0, width), std::max(0, height));
}

void PopClip() { fl_pop_clip(); }

void FillRect(int x, int y, int width, int height, COLORREF colour) {
  if (width <= 0 || height <= 0) return;
  SetColour(colour);
  fl_rectf(x, y, width, height);
}

void CopyPixmap(unsigned long source, int sourceX, int sourceY, int width, int height, int x,
                int y) {
  if (width > 0 && height > 0) fl_copy_offscreen(x, y, width, height, source, sourceX, sourceY);
}

void DrawString(const std::string& ansiText, int x, int y, COLORREF colour, int angle,
                bool underline) {
  if (!Available() || ansiText.empty()) return;
  // FLTK draws and measures UTF-8, whereas the GDI calls pass ANSI text.
  const std::string text = Utf8FromAnsi(ansiText);
  fl_font(currentFace, currentSize);
  SetColour(colour);
  // Rotated text takes its own path and gets no underline. Full turns such as 360 count as
  // unrotated.
  if (angle % 360 != 0) {
    fl_draw(angle, text.c_str(), x, y);
    return;
  }
  fl_draw(text.c_str(), x, y);
  // Both ends of the line are drawn, hence the -1: text 50 wide at x 10 is underlined from 10 to
  // 59, one pixel below the baseline.
  if (underline) fl_line(x, y + 1, x + static_cast<int>(fl_width(text.c_str())) - 1, y + 1);
}

void UseFont(const LOGFONTA& font) {
  RegisterFaces();
  const int style = (font.lfWeight >= 600 ? 1 : 0) + (font.lfItalic ? 2 : 0);
  // Bold italic in fixed pitch gives 4 + 3 = 7, the last entry of kFaceNames.
  currentFace = static_cast<Fl_Font>(kFirstSlot + (IsFixedPitch(font) ? 4 : 0) + style);
  currentSize = PixelSize(font.lfHeight);
}

FontMetrics Metrics() {
  if (!Available()) {
    // Estimates from the size alone: 13 gives a height of 15, an ascent of 12 and an average width
    // of 7.
    return FontMetrics{static_cast<int>(std::lround(currentSize * 1.17)),
                       static_cast<int>(std::lround(currentSize * 0.93)),
                       std::max(1, static_cast<int>(std::lround(currentSize * 0.55)))};
  }
  fl_font(currentFace, currentSize);
  static const char kSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The sample has 52 letters, so its width divided by 52 is the mean letter width.
  const int average = static_cast<int>(std::lround(fl_width(kSample) / 52.0));
  return FontMetrics{fl_height(), fl_height() - fl_descent(), std::max(1, average)};
}

int TextWidth(const std::string& ansiText) {
  // ANSI text is counted by bytes here, each taken as one character of average width.
  if (!Available()) return static_cast<int>(ansiText.size()) * Metrics().averageWidth;
  fl_font(currentFace, currentSize);
  return static_cast<int>(std::lround(fl_width(Utf8FromAnsi(ansiText).c_str())));
}

COLORREF ScreenPixel(int x, int y) {
  if (!Available()) return CLR_INVALID;
  const SIZE screen = ScreenSize();
  // Has to come before the read, because XGetImage outside the root window raises an X error
  // instead of simply returning null.
  if (x < 0 || y < 0 || x >= screen.cx || y >= screen.cy) return CLR_INVALID;
  return ReadPixel(RootWindow(fl_display, fl_screen), x, y);
}

COLORREF PixmapPixel(const Bitmap& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return CLR_INVALID;
  if (!bitmap.pixmap) {
    if (bitmap.pixels.empty()) return CLR_INVALID;
    // Rows are stored from the top without padding: in a bitmap 100 wide, point (3, 2) is at index
    // 203.
    const uint32_t p = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
    return RGB(p >> 16, p >> 8, p);
  }
  return ReadPixel(bitmap.pixmap, x, y);
}

void ShowCursorShape(int systemCursorId) {
  if (!Available()) return;
  Fl_Cursor shape = FL_CURSOR_DEFAULT;
  // Ids without a case of their own show the arrow.
  switch (systemCursorId) {
    case 32513: shape = FL_CURSOR_INSERT; break;
    case 32514: shape = FL_CURSOR_WAIT; break;
    case 32515: shape = FL_CURSOR_CROSS; break;
    case 32649: shape = FL_CURSOR_HAND; break;
    default: shape = FL_CURSOR_ARROW; break;
  }
  fl_cursor(shape);
}

}  // namespace zrt::ui::gdi::display
