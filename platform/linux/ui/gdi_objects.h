// GDI objects and device contexts of platform_ui: the records behind HGDIOBJ and HDC, for the
// drawing, control and dialog code. Main thread only, as all windows are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui_core.h"
#include "win32.h"

namespace zrt::ui::gdi {

enum class Kind { Brush, Pen, Font, Bitmap };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;  // stock objects ignore DeleteObject
};

struct Brush : Object {
  Brush(COLORREF c, bool n) : Object(Kind::Brush), colour(c), hollow(n) {}
  COLORREF colour;
  bool hollow;  // NULL_BRUSH paints nothing
};

struct Pen : Object {
  Pen(COLORREF c, bool n) : Object(Kind::Pen), colour(c), hollow(n) {}
  COLORREF colour;
  bool hollow;  // NULL_PEN draws no outline
};

struct Font : Object {
  explicit Font(const LOGFONTA& f) : Object(Kind::Font), logFont(f) {}
  LOGFONTA logFont;
};

// Pixels are 0x00RRGGBB, rows top-down. With a display the bitmap also has an X pixmap, made
// on first use from the pixels; from then on the pixmap holds the picture.
struct Bitmap : Object {
  Bitmap(int w, int h, int bits) : Object(Kind::Bitmap), width(w), height(h), bitsPerPixel(bits) {}
  ~Bitmap() override;
  Bitmap(const Bitmap&) = delete;  // it may hold a reference to a library
  Bitmap& operator=(const Bitmap&) = delete;
  void ReleaseDibModule() const;
  int width;
  int height;
  int bitsPerPixel;
  // The pixels, 0xRRGGBB, top row first (decoded from dib on first use).
  const std::vector<uint32_t>& Pixels() const;
  mutable std::vector<uint32_t> pixels;
  // A loaded bitmap's device-independent bitmap until it is decoded, and the reference to the
  // library whose resource holds it (none for the program's own).
  mutable const BYTE* dib = nullptr;
  size_t dibSize = 0;
  mutable HMODULE dibModule = nullptr;
  unsigned long pixmap = 0;
  HDC selectedInto = nullptr;  // a bitmap is in at most one memory DC
};

// The largest bitmap that LoadBitmapA decodes and CreateCompatibleBitmap makes: 32768 pixels
// a side and 16 Mi pixels (64 MiB of pixels; 4096 x 4096, or 32768 x 512). A splash picture is
// a few hundred pixels a side; anything larger is refused rather than allocated.
inline constexpr int64_t kLargestBitmapSide = 32768;
inline constexpr uint64_t kLargestBitmapPixels = uint64_t{1} << 24;

// Decodes a device-independent bitmap (header, colour table, bits, as bitmap resources are
// stored), checking every size against the data it has. Null for anything it cannot show:
// damaged, cut short, compressed, of an unknown depth, or larger than the limits above.
std::unique_ptr<Bitmap> DecodeDib(const BYTE* data, size_t size);
// The same, checked only: the bitmap refers to the data, which must stay until its pixels are
// first used (Pixels) or it is destroyed.
std::unique_ptr<Bitmap> ReadDib(const BYTE* data, size_t size);

Object* Find(HGDIOBJ handle);
template <class T>
T* FindAs(HGDIOBJ handle, Kind kind) {
  Object* object = Find(handle);
  return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}
inline Brush* FindBrush(HGDIOBJ h) { return FindAs<Brush>(h, Kind::Brush); }
inline Font* FindFont(HGDIOBJ h) { return FindAs<Font>(h, Kind::Font); }
inline Bitmap* FindBitmap(HGDIOBJ h) { return FindAs<Bitmap>(h, Kind::Bitmap); }
HGDIOBJ Add(std::unique_ptr<Object> object);

// The colour a brush paints with: solid brushes, and the system colour brushes that Windows
// accepts as (HBRUSH)(COLOR_* + 1). False for a hollow or unknown brush.
bool BrushColour(HBRUSH brush, COLORREF* colour);

// The stock 1 x 1 bitmap that a new memory DC holds.
HBITMAP DefaultBitmap();

// Device contexts.
enum class DcType { Screen, Window, Paint, Memory };

struct DeviceContext {
  DcType type = DcType::Memory;
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT viewport{0, 0};
};

DeviceContext* FindDc(HDC dc);

}  // namespace zrt::ui::gdi
