// win32_gdi.h: the drawing part of the Win32 subset: GDI32 on Windows (with the
// few drawing calls that are USER32's there: GetDC, BeginPaint, FillRect, DrawTextA,
// LoadBitmapA, system colours); platform_ui on Linux.
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include "win32_user.h"

// Drawing goes through FLTK. A window's device context (BeginPaint while the window handles
// WM_PAINT, GetDC) draws into the window's place in its top-level window's surface; outside
// painting a window DC draws nothing but can still be asked for pixels (GetPixel reads the
// screen, so a test sees what the user sees). A memory DC (CreateCompatibleDC) draws into the
// bitmap selected into it: a bitmap made by CreateCompatibleBitmap or LoadBitmapA is an
// offscreen image on the display, kept as plain pixels without one. Without a display nothing
// is drawn, but every object, size and selection behaves as with one.
//
// Fonts: every face maps to DejaVu Sans (a fixed-pitch face to DejaVu Sans Mono); heights are
// in pixels (a negative height is the character height, as on Windows); weights of 600 and
// above are bold. The stock SYSTEM_FONT and DEFAULT_GUI_FONT are DejaVu Sans at 13 and 11
// pixels. Colours are COLORREF 0x00BBGGRR. GDI objects are owned by the caller and released
// with DeleteObject (stock objects ignore it); a handle that names no object fails.
#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFul

#define LF_FACESIZE 32
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;   // tenths of a degree, counter-clockwise
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT keeps its 60-byte layout");

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define FIXED_PITCH 1

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 24, "BITMAP keeps its 24-byte layout");

// Device-independent bitmaps as stored in RT_BITMAP resources (no file header).
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#define BI_RGB 0ul
#define BI_BITFIELDS 3ul

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Stock objects (GetStockObject).
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// System colours (GetSysColor): the classic Windows scheme.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14

// Background modes, raster operations, text alignment.
#define TRANSPARENT 1
#define OPAQUE 2
#define SRCCOPY 0x00CC0020ul
#define TA_LEFT 0u
#define TA_TOP 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
#define GDI_ERROR 0xFFFFFFFFul

// DrawTextA formats. DT_WORDBREAK breaks lines at blanks to fit the rectangle's width;
// CR LF (or a lone LF) always starts a new line unless DT_SINGLELINE; DT_VCENTER centres only
// a single line. DrawTextA returns the height of the text drawn.
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u

HDC GetDC(HWND window);  // null window: the screen
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);  // null dc: compatible with the screen
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the object it replaced
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);  // BITMAP, LOGFONTA; bytes copied
#define GetObject GetObjectA
// The kind of object behind a handle (a DC's handle too); 0 for a deleted or unknown handle.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10
DWORD GetObjectType(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontIndirectA(const LOGFONTA* font);
#define CreateFontIndirect CreateFontIndirectA
// A bitmap from an RT_BITMAP resource of the module: 1, 4, 8, 24 or 32 bits per pixel.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
#define LoadBitmap LoadBitmapA
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop);  // SRCCOPY only
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);  // length -1: to NUL
#define DrawText DrawTextA
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
UINT SetTextAlign(HDC dc, UINT align);
// No caller yet: kept with SetTextAlign, whose state it reads, until gdi_dc.cpp is next changed.
UINT GetTextAlign(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
// The pixel as shown: from a window or screen DC it is read from the display, from a memory
// DC from its bitmap. CLR_INVALID outside the area or without a display.
COLORREF GetPixel(HDC dc, int x, int y);

#endif  // _WIN32
