// GDI objects: brushes, pens, fonts and bitmaps, the stock objects, system colours and bitmaps
// from DIB resources.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "gdi_display.h"
#include "gdi_objects.h"

namespace zrt::ui::gdi {
namespace {

// Handles are numbers, never addresses, so a stale handle names no object instead of freed
// memory. Values below 0x100 stay free for the (HBRUSH)(COLOR_* + 1) convention.
ULONG_PTR nextHandle = 0x40000;
// Never destroyed: objects may still be released while the program's static objects end,
// and a pixmap must not be freed on a display that is already gone.
std::map<HGDIOBJ, std::unique_ptr<Object>>& Objects() {
  static auto* objects = new std::map<HGDIOBJ, std::unique_ptr<Object>>();
  return *objects;
}

HGDIOBJ AddStock(std::unique_ptr<Object> object) {
  object->stock = true;
  return Add(std::move(object));
}

LOGFONTA MakeLogFont(LONG height, const char* face) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

HGDIOBJ MakeStock(int index) {
  switch (index) {
    case WHITE_BRUSH: return AddStock(std::make_unique<Brush>(0xFFFFFF, false));
    case LTGRAY_BRUSH: return AddStock(std::make_unique<Brush>(0xC0C0C0, false));
    case GRAY_BRUSH: return AddStock(std::make_unique<Brush>(0x808080, false));
    case DKGRAY_BRUSH: return AddStock(std::make_unique<Brush>(0x404040, false));
    case BLACK_BRUSH: return AddStock(std::make_unique<Brush>(0x000000, false));
    case NULL_BRUSH: return AddStock(std::make_unique<Brush>(0, true));
    case WHITE_PEN: return AddStock(std::make_unique<Pen>(0xFFFFFF, false));
    case BLACK_PEN: return AddStock(std::make_unique<Pen>(0x000000, false));
    case NULL_PEN: return AddStock(std::make_unique<Pen>(0, true));
    case SYSTEM_FONT: return AddStock(std::make_unique<Font>(MakeLogFont(-13, "System")));
    case DEFAULT_GUI_FONT:
      return AddStock(std::make_unique<Font>(MakeLogFont(-11, "MS Shell Dlg")));
    default: return nullptr;
  }
}

// DIB rows are padded to 32 bits. 64-bit arithmetic: no width or depth of a header wraps it.
uint64_t RowBytes(uint64_t width, unsigned bits) { return ((width * bits + 31) / 32) * 4; }

uint32_t PaletteColour(const BYTE* palette, size_t entries, size_t index) {
  if (index >= entries) return 0;
  const BYTE* quad = palette + index * 4;  // blue, green, red, reserved
  return (static_cast<uint32_t>(quad[2]) << 16) | (static_cast<uint32_t>(quad[1]) << 8) | quad[0];
}

// A pixel of a bitmap with a colour table (1, 4 or 8 bits); true-colour rows have a loop of
// their own (DecodeTrueColourRow).
uint32_t PaletteColourAt(const BYTE* row, size_t x, unsigned bits, const BYTE* palette,
                         size_t entries) {
  switch (bits) {
    case 1: return PaletteColour(palette, entries, (row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return PaletteColour(palette, entries, (row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    default: return PaletteColour(palette, entries, row[x]);  // 8
  }
}

}  // namespace

namespace {

// Where a device-independent bitmap's parts lie, from its header.
struct DibLayout {
  size_t columns, lines;
  bool bottomUp;
  unsigned bits;
  uint64_t entries, paletteOffset, rowsOffset, stride;
};

// Sizes are taken from the header as 64-bit numbers (a height of INT_MIN has no 32-bit
// magnitude, and 32768 x 32768 x 32 bits is 2^32 bytes), so no size check can wrap; the pixel
// count is bounded before anything is allocated.
std::optional<DibLayout> ReadLayout(const BYTE* data, size_t size) {
  BITMAPINFOHEADER header;
  if (!data || size < sizeof header) return std::nullopt;
  std::memcpy(&header, data, sizeof header);
  const unsigned bits = header.biBitCount;
  const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
  const bool knownCompression =
      header.biCompression == BI_RGB || (header.biCompression == BI_BITFIELDS && bits == 32);
  const int64_t width = header.biWidth;
  const bool bottomUp = header.biHeight > 0;
  const int64_t height = bottomUp ? int64_t{header.biHeight} : -int64_t{header.biHeight};
  if (header.biSize < sizeof header || header.biSize > size || !knownBits || !knownCompression ||
      width <= 0 || height <= 0 || width > kLargestBitmapSide || height > kLargestBitmapSide ||
      static_cast<uint64_t>(width * height) > kLargestBitmapPixels) {
    return std::nullopt;
  }
  uint64_t offset = header.biSize;
  if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header) offset += 12;
  uint64_t entries = bits <= 8 ? (header.biClrUsed ? header.biClrUsed : (1u << bits)) : 0;
  entries = std::min<uint64_t>(entries, 256);
  const uint64_t paletteOffset = offset;
  offset += entries * 4;
  const uint64_t stride = RowBytes(static_cast<uint64_t>(width), bits);
  if (offset > size || stride * static_cast<uint64_t>(height) > size - offset) return std::nullopt;
  // From here on every size is below the data's, which fits size_t.
  return DibLayout{static_cast<size_t>(width), static_cast<size_t>(height), bottomUp, bits,
                   entries, paletteOffset, offset, stride};
}

// One row of blue, green, red pixels (each followed by an unused byte when 4 bytes wide), the
// layout of a splash picture, where the general loop looks up the depth at every pixel. Read
// as a little-endian word, a pixel's bytes are 0x..RRGGBB already; the row's last pixel is
// read byte by byte, as its word could reach past the end of the bitmap's data.
template <size_t kBytesPerPixel>
void DecodeTrueColourRow(const BYTE* row, size_t columns, uint32_t* out) {
  static_assert(kBytesPerPixel == 3 || kBytesPerPixel == 4, "true-colour pixels only");
  if (columns == 0) return;
  for (size_t x = 0; x + 1 < columns; ++x, row += kBytesPerPixel) {
    uint32_t word;
    std::memcpy(&word, row, sizeof word);
    out[x] = word & 0xFFFFFF;
  }
  out[columns - 1] =
      (static_cast<uint32_t>(row[2]) << 16) | (static_cast<uint32_t>(row[1]) << 8) | row[0];
}

void DecodePixels(const BYTE* data, const DibLayout& layout, std::vector<uint32_t>& pixels) {
  const BYTE* palette = data + layout.paletteOffset;
  const BYTE* rows = data + layout.rowsOffset;
  pixels.resize(layout.columns * layout.lines);
  for (size_t y = 0; y < layout.lines; ++y) {
    const size_t line = layout.bottomUp ? layout.lines - 1 - y : y;
    const BYTE* row = rows + static_cast<size_t>(layout.stride) * line;
    uint32_t* out = pixels.data() + y * layout.columns;
    if (layout.bits == 24) {
      DecodeTrueColourRow<3>(row, layout.columns, out);
    } else if (layout.bits == 32) {
      DecodeTrueColourRow<4>(row, layout.columns, out);
    } else {
      for (size_t x = 0; x < layout.columns; ++x)
        out[x] = PaletteColourAt(row, x, layout.bits, palette, layout.entries);
    }
  }
}

}  // namespace

std::unique_ptr<Bitmap> ReadDib(const BYTE* data, size_t size) {
  const std::optional<DibLayout> layout = ReadLayout(data, size);
  if (!layout) return nullptr;
  auto bitmap = std::make_unique<Bitmap>(static_cast<int>(layout->columns),
                                         static_cast<int>(layout->lines),
                                         static_cast<int>(layout->bits));
  bitmap->dib = data;
  bitmap->dibSize = size;
  return bitmap;
}

std::unique_ptr<Bitmap> DecodeDib(const BYTE* data, size_t size) {
  std::unique_ptr<Bitmap> bitmap = ReadDib(data, size);
  if (bitmap) bitmap->Pixels();
  return bitmap;
}

const std::vector<uint32_t>& Bitmap::Pixels() const {
  if (dib) {
    DecodePixels(dib, *ReadLayout(dib, dibSize), pixels);  // the layout was read by ReadDib
    dib = nullptr;
    ReleaseDibModule();
  }
  return pixels;
}

void Bitmap::ReleaseDibModule() const {
  if (dibModule) FreeLibrary(dibModule);
  dibModule = nullptr;
}

Bitmap::~Bitmap() {
  display::FreePixmap(pixmap);
  ReleaseDibModule();
}

namespace {

// A reference to the library that holds a resource, so that its bytes stay mapped while a
// bitmap refers to them; null when the module cannot be unloaded (the program itself) or no
// reference could be taken.
HMODULE ReferenceTo(HMODULE module) {
  if (module == nullptr || module == GetModuleHandleA(nullptr)) return nullptr;
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path) return nullptr;
  HMODULE again = LoadLibraryA(path);
  if (again == module) return again;
  if (again) FreeLibrary(again);
  return nullptr;
}

}  // namespace

Object* Find(HGDIOBJ handle) {
  auto found = Objects().find(handle);
  return found == Objects().end() ? nullptr : found->second.get();
}

HGDIOBJ Add(std::unique_ptr<Object> object) {
  HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(nextHandle);
  nextHandle += 4;
  Objects()[handle] = std::move(object);
  return handle;
}

bool BrushColour(HBRUSH brush, COLORREF* colour) {
  const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush);
  if (value >= 1 && value <= 31) {
    *colour = GetSysColor(static_cast<int>(value - 1));
    return true;
  }
  Brush* record = FindBrush(brush);
  if (!record || record->hollow) return false;
  *colour = record->colour;
  return true;
}

HBITMAP DefaultBitmap() {
  static HGDIOBJ bitmap = AddStock(std::make_unique<Bitmap>(1, 1, 1));
  return static_cast<HBITMAP>(bitmap);
}

}  // namespace zrt::ui::gdi

using namespace zrt::ui::gdi;

HGDIOBJ GetStockObject(int index) {
  static std::map<int, HGDIOBJ> stock;
  auto found = stock.find(index);
  if (found != stock.end()) return found->second;
  HGDIOBJ made = MakeStock(index);
  if (made) stock[index] = made;
  return made;
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* record = Find(object);
  if (!record) return FALSE;
  if (record->stock) return TRUE;
  if (record->kind == Kind::Bitmap && static_cast<Bitmap*>(record)->selectedInto) return FALSE;
  Objects().erase(object);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Object* record = Find(object);
  if (!record || size < 0) return 0;
  if (record->kind == Kind::Bitmap) {
    const Bitmap* bitmap = static_cast<Bitmap*>(record);
    const int bits = bitmap->bitsPerPixel;
    BITMAP info{0, bitmap->width, bitmap->height,
                static_cast<LONG>(((static_cast<size_t>(bitmap->width) * bits + 15) / 16) * 2),
                1, static_cast<WORD>(bits), nullptr};
    if (!buffer) return sizeof info;
    const int copied = std::min<int>(size, sizeof info);
    std::memcpy(buffer, &info, copied);
    return copied;
  }
  if (record->kind == Kind::Font) {
    const LOGFONTA& font = static_cast<Font*>(record)->logFont;
    if (!buffer) return sizeof font;
    const int copied = std::min<int>(size, sizeof font);
    std::memcpy(buffer, &font, copied);
    return copied;
  }
  return 0;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return static_cast<HBRUSH>(Add(std::make_unique<Brush>(colour & 0xFFFFFF, false)));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTA copy = *font;
  copy.lfFaceName[LF_FACESIZE - 1] = '\0';  // a face name always ends within its field
  return static_cast<HFONT>(Add(std::make_unique<Font>(copy)));
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  HRSRC resource = FindResourceA(module, name, RT_BITMAP);
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, resource);
  // Its pixels are decoded from the resource when first used, which a program without a
  // display may never do; until then the bitmap keeps the resource's library loaded.
  std::unique_ptr<Bitmap> bitmap = data ? ReadDib(data, size) : nullptr;
  if (!bitmap) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (module != nullptr && module != GetModuleHandleA(nullptr)) {
    bitmap->dibModule = ReferenceTo(module);
    if (!bitmap->dibModule) bitmap->Pixels();  // the bytes may go with their library: now
  }
  return static_cast<HBITMAP>(Add(std::move(bitmap)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0 || width > kLargestBitmapSide || height > kLargestBitmapSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kLargestBitmapPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // As on Windows, an empty size gives a 1 x 1 bitmap; the content starts black.
  auto bitmap = std::make_unique<Bitmap>(std::max(1, width), std::max(1, height), 32);
  bitmap->pixels.assign(static_cast<size_t>(bitmap->width) * bitmap->height, 0);
  return static_cast<HBITMAP>(Add(std::move(bitmap)));
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_BTNFACE: return 0xF0F0F0;
    case COLOR_BTNSHADOW: return 0xA0A0A0;
    case COLOR_GRAYTEXT: return 0x6D6D6D;
    case COLOR_BTNTEXT: return 0x000000;
    case COLOR_BTNHIGHLIGHT: return 0xFFFFFF;
    case COLOR_3DDKSHADOW: return 0x696969;
    case COLOR_3DLIGHT: return 0xE3E3E3;
    case COLOR_HIGHLIGHT: return 0xD77800;
    case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;
    default: return 0;
  }
}

HBRUSH GetSysColorBrush(int index) {
  static std::map<int, HGDIOBJ> brushes;
  HGDIOBJ& brush = brushes[index];
  if (!brush) brush = AddStock(std::make_unique<Brush>(GetSysColor(index), false));
  return static_cast<HBRUSH>(brush);
}

DWORD GetObjectType(HGDIOBJ object) {
  if (const Object* record = Find(object)) {
    switch (record->kind) {
      case Kind::Brush: return OBJ_BRUSH;
      case Kind::Pen: return OBJ_PEN;
      case Kind::Font: return OBJ_FONT;
      case Kind::Bitmap: return OBJ_BITMAP;
    }
  }
  if (const DeviceContext* dc = FindDc(static_cast<HDC>(object))) {
    return dc->type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
