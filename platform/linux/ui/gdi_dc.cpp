// Device contexts and the drawing calls: selection, fills, copies, text and pixel reads.
#include <algorithm>
#include <cstring>
#include <map>

#include "gdi_display.h"
#include "gdi_objects.h"
#include "gdi_text.h"

namespace zrt::ui::gdi {
namespace {

// Handles are plain numbers rather than addresses, counted up in steps of 4 and not reused after a
// release. A stale handle thus finds no entry instead of someone else's DC.
ULONG_PTR nextDc = 0x80000;
std::map<HDC, std::unique_ptr<DeviceContext>>& Dcs() {
  // Code that releases a DC while static objects are being destroyed still finds a live map.
  static auto* dcs = new std::map<HDC, std::unique_ptr<DeviceContext>>();  // never destroyed
  return *dcs;
}

// Registers a DC with stock objects already selected, so the first SelectObject of a font, brush
// or pen has a previous handle to give back. The entry stays in the map until FreeDc removes it.
HDC NewDc(DcType type, HWND window) {
  auto dc = std::make_unique<DeviceContext>();
  dc->type = type;
  dc->window = window;
  dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  if (type == DcType::Memory) dc->bitmap = DefaultBitmap();
  HDC handle = reinterpret_cast<HDC>(nextDc);
  nextDc += 4;
  Dcs()[handle] = std::move(dc);
  return handle;
}

bool FreeDc(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return false;
  // The bitmap outlives the DC, so its mark has to be cleared before the entry goes. Otherwise
  // SelectBitmap would refuse it for every other DC, on behalf of one that no longer exists.
  if (Bitmap* bitmap = FindBitmap(dc->bitmap)) bitmap->selectedInto = nullptr;
  Dcs().erase(handle);
  return true;
}

const LOGFONTA& FontOf(const DeviceContext& dc) {
  Font* font = FindFont(dc.font);
  // The selected font may have been deleted in the meantime, in which case the stock font stands
  // in. The result refers into the font's record and is good only while that font exists.
  if (!font) font = FindFont(GetStockObject(SYSTEM_FONT));
  return font->logFont;
}

HGDIOBJ SelectBitmap(DeviceContext& dc, HDC handle, HGDIOBJ object, Bitmap* bitmap) {
  if (dc.type != DcType::Memory) return nullptr;
  // An ordinary bitmap can be in one DC at a time. Stock bitmaps are exempt and may be shared,
  // which is why they are not marked below.
  if (bitmap->selectedInto && bitmap->selectedInto != handle && !bitmap->stock) return nullptr;
  // The old mark is cleared before the new one is set. When the same bitmap is selected again,
  // this order leaves it marked as selected.
  if (Bitmap* previous = FindBitmap(dc.bitmap)) previous->selectedInto = nullptr;
  HGDIOBJ previous = dc.bitmap;
  dc.bitmap = static_cast<HBITMAP>(object);
  if (!bitmap->stock) bitmap->selectedInto = handle;
  return previous;
}

// Sets one of the DC's colours (its RGB part), giving back the one it had; CLR_INVALID for a
// handle that is no DC.
COLORREF ReplaceColour(HDC handle, COLORREF DeviceContext::*field, COLORREF colour) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  const COLORREF previous = dc->*field;
  // Dropping the top byte turns 0x02FF8040 into 0xFF8040. A stored colour can therefore not be
  // mistaken for CLR_INVALID when it is handed back later.
  dc->*field = colour & 0xFFFFFF;
  return previous;
}

}  // namespace

// The map keeps ownership. The pointer survives the creation of other DCs but dangles once FreeDc
// has run for this handle.
DeviceContext* FindDc(HDC dc) {
  auto found = Dcs().find(dc);
  return found == Dcs().end() ? nullptr : found->second.get();
}

}  // namespace zrt::ui::gdi

using namespace zrt::ui::gdi;
namespace display = zrt::ui::gdi::display;

// Each successful call adds a new DC with default settings, which must be given back through
// ReleaseDC. A null window yields a screen DC: display::Draw refuses to draw on it, but text
// measuring and pixel reads work.
HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  return NewDc(window ? DcType::Window : DcType::Screen, window);
}

int ReleaseDC(HWND, HDC dc) { return FreeDc(dc) ? 1 : 0; }

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!IsWindow(window) || !paint) return nullptr;
  std::memset(paint, 0, sizeof *paint);
  paint->hdc = NewDc(DcType::Paint, window);
  const zrt::ui::PaintTarget* target = zrt::ui::CurrentPaintTarget();
  // The update area is known only while this very window is being painted. At other times rcPaint
  // keeps the empty rectangle from the memset.
  if (target && target->window == window) paint->rcPaint = target->update;
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) { return paint && FreeDc(paint->hdc); }

// The given DC is merely checked for existence, and null is accepted. None of its settings carry
// over to the new one.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !FindDc(dc)) return nullptr;
  return NewDc(DcType::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) { return FreeDc(dc); }

// The kind stored in the object's record decides which slot is replaced. The caller gets the old
// handle so that it can select it back; null means an unknown handle or a refused bitmap.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  DeviceContext* dc = FindDc(handle);
  Object* record = Find(object);
  if (!dc || !record) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (record->kind) {
    case Kind::Bitmap:
      return SelectBitmap(*dc, handle, object, static_cast<Bitmap*>(record));
    case Kind::Font:
      previous = dc->font;
      dc->font = static_cast<HFONT>(object);
      break;
    case Kind::Brush:
      previous = dc->brush;
      dc->brush = static_cast<HBRUSH>(object);
      break;
    case Kind::Pen:
      previous = dc->pen;
      dc->pen = static_cast<HPEN>(object);
      break;
  }
  return previous;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDc(handle);
  COLORREF colour = 0;
  // The brush is resolved to a plain colour first, so one without a colour fails before any
  // drawing. After that the result is 1 even if Draw finds no target.
  if (!dc || !rect || !BrushColour(brush, &colour)) return 0;
  display::Draw(*dc, [&](int dx, int dy) {
    display::FillRect(rect->left + dx, rect->top + dy, rect->right - rect->left,
                      rect->bottom - rect->top, colour);
  });
  return 1;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
  DeviceContext* to = FindDc(target);
  DeviceContext* from = FindDc(source);
  // Copies work solely from memory DCs and with SRCCOPY; other sources and raster operations fail.
  if (!to || !from || rop != SRCCOPY || from->type != DcType::Memory) return FALSE;
  Bitmap* bitmap = FindBitmap(from->bitmap);
  if (!bitmap) return FALSE;
  display::EnsurePixmap(*bitmap);
  if (!bitmap->pixmap) return TRUE;  // nothing is drawn without a display
  display::Draw(*to, [&](int dx, int dy) {
    // Draw supplies the target's offset alone, so the source's viewport origin is added by hand.
    // With sourceX 5 and a source origin of 10, copying starts at column 15.
    display::CopyPixmap(bitmap->pixmap, sourceX + from->viewport.x, sourceY + from->viewport.y,
                        width, height, x + dx, y + dy);
  });
  return TRUE;
}

int DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !text || !rect) return 0;
  const std::string source = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
  const LOGFONTA& font = FontOf(*dc);
  // The font is shared state in the display module, so it has to be set before anything is
  // measured or drawn.
  display::UseFont(font);
  const display::FontMetrics metrics = display::Metrics();
  const int boxWidth = rect->right - rect->left;
  const std::vector<TextLine> lines = LayoutText(source, format, boxWidth);
  const int total = metrics.height * static_cast<int>(lines.size());
  // Measuring resizes the rectangle and draws nothing. Three lines of height 16 put bottom at top
  // + 48, and right follows the widest line.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, line.width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  // Vertical alignment counts for single-line text only. In a box 40 high with a line height of
  // 16, centring starts the text 12 below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - metrics.height) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - metrics.height;
  }
  display::Draw(*dc, [&](int dx, int dy) {
    const bool clip = !(format & DT_NOCLIP);
    // Text outside the rectangle is cut off unless DT_NOCLIP is given. The same flag decides on
    // the PopClip at the end, which keeps the clip stack balanced.
    if (clip) display::PushClip(rect->left + dx, rect->top + dy, boxWidth, rect->bottom - rect->top);
    int y = top;
    for (const TextLine& line : lines) {
      int x = rect->left;
      if (format & DT_CENTER) x = rect->left + (boxWidth - line.width) / 2;
      else if (format & DT_RIGHT) x = rect->right - line.width;
      // The background covers just the line's own width, and it must be filled before the string
      // or it would hide it.
      if (dc->bkMode == OPAQUE) {
        display::FillRect(x + dx, y + dy, line.width, metrics.height, dc->bkColour);
      }
      display::DrawString(line.text, x + dx, y + dy + metrics.ascent, dc->textColour, 0,
                          font.lfUnderline != 0);
      y += metrics.height;
    }
    if (clip) display::PopClip();
  });
  return total;
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !text || length < 0) return FALSE;
  const std::string source(text, static_cast<size_t>(length));
  const LOGFONTA& font = FontOf(*dc);
  display::UseFont(font);
  const display::FontMetrics metrics = display::Metrics();
  const int width = display::TextWidth(source);
  // The alignment values share bits: TA_BASELINE contains TA_BOTTOM, and TA_CENTER contains
  // TA_RIGHT. Each group is therefore masked with its widest value and compared as a whole, not
  // tested bit by bit.
  const UINT vertical = dc->textAlign & TA_BASELINE;
  // With y 100, line height 16 and ascent 13, the baseline lies at 100 for TA_BASELINE, at 97 for
  // TA_BOTTOM and at 113 for top alignment.
  const int baseline = vertical == TA_BASELINE ? y
                       : vertical == TA_BOTTOM ? y - (metrics.height - metrics.ascent)
                                               : y + metrics.ascent;
  const UINT horizontal = dc->textAlign & TA_CENTER;
  const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
  // lfEscapement counts tenths of a degree, so 900 becomes 90; fractions are cut off.
  const int angle = static_cast<int>(font.lfEscapement / 10);
  display::Draw(*dc, [&](int dx, int dy) {
    // The fill is an upright rectangle and would not match rotated text, so that gets no
    // background.
    if (dc->bkMode == OPAQUE && angle == 0) {
      display::FillRect(left + dx, baseline - metrics.ascent + dy, width, metrics.height,
                        dc->bkColour);
    }
    display::DrawString(source, left + dx, baseline + dy, dc->textColour, angle,
                        font.lfUnderline != 0);
  });
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !text || !size || length < 0) return FALSE;
  // Measuring needs no drawing target, so this also works on a window DC outside its painting.
  display::UseFont(FontOf(*dc));
  size->cx = display::TextWidth(std::string(text, static_cast<size_t>(length)));
  size->cy = display::Metrics().height;
  return TRUE;
}

UINT SetTextAlign(HDC handle, UINT align) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return GDI_ERROR;
  const UINT previous = dc->textAlign;
  dc->textAlign = align;
  return previous;
}

UINT GetTextAlign(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  return dc ? dc->textAlign : GDI_ERROR;
}

// The origin is added when a drawing call runs, so a change affects later calls only. With origin
// (10, 20), the point (5, 5) lands on (15, 25).
BOOL SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->viewport;
  dc->viewport = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, LPPOINT origin) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !origin) return FALSE;
  *origin = dc->viewport;
  return TRUE;
}

int SetBkMode(HDC handle, int mode) {
  DeviceContext* dc = FindDc(handle);
  // Zero signals failure and is distinct from both valid modes, so a caller can tell it from a
  // previous mode.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  return ReplaceColour(handle, &DeviceContext::bkColour, colour);
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  return ReplaceColour(handle, &DeviceContext::textColour, colour);
}

COLORREF GetTextColor(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  return dc ? dc->textColour : CLR_INVALID;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  POINT point{x + dc->viewport.x, y + dc->viewport.y};
  switch (dc->type) {
    case DcType::Memory: {
      Bitmap* bitmap = FindBitmap(dc->bitmap);
      return bitmap ? display::PixmapPixel(*bitmap, point.x, point.y) : CLR_INVALID;
    }
    case DcType::Screen:
      return display::ScreenPixel(point.x, point.y);
    default:
      // Window DCs are read from the screen at the matching position, so the result is whatever is
      // shown there, including another window in front.
      ClientToScreen(dc->window, &point);
      return display::ScreenPixel(point.x, point.y);
  }
}
