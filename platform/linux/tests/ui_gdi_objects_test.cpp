// GDI objects and device contexts without a display: sizes, font descriptions, selection and
// the ownership rules of DeleteObject, and the line layout of DrawTextA; a bitmap loaded from a
// library that the caller frees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conformance.h"
#include "framework.h"

namespace {

// Exercises GDI calls on memory device contexts and the screen's context, checking both the
// results and what becomes of a handle after its object is deleted. The tests share no state: a
// test makes its own objects, and an object selected into a context is tied to it until it is
// deselected or the context is deleted, which dictates the order of cleanup. Where implementations
// differ, ZRT_ON_LAYER and ZRT_ON_WINE choose which expectation applies. The last two tests follow
// a resource library through GetModuleHandleA to see how long a bitmap loaded from it keeps it in
// memory.
TEST(GdiObjects, BitmapsReportTheirSizeInA24ByteRecord) {
  struct Case {
    int width, height, expectedWidth, expectedHeight;
  };
  HDC screen = GetDC(nullptr);
  // The third case asks for 0 by 0 and expects a 1 by 1 bitmap, so an empty request still yields a
  // valid handle.
  for (const Case& c : {Case{640, 480, 640, 480}, Case{1, 1, 1, 1}, Case{0, 0, 1, 1}}) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, c.width, c.height);
    ASSERT_NE(nullptr, bitmap);
    BITMAP info{};
    // The 24 bytes hold with 32-bit pointers: four LONGs (16), two WORDs (4) and the bmBits
    // pointer (4).
    EXPECT_EQ(24, GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(c.expectedWidth, info.bmWidth);
    EXPECT_EQ(c.expectedHeight, info.bmHeight);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  if (ZRT_ON_LAYER("a negative size is refused; Wine makes a bitmap of it, and Windows "
                   "documents nothing")) {
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(screen, -1, 10));
  }
  ReleaseDC(nullptr, screen);
}

TEST(GdiObjects, FontDescriptionsComeBackWholeWithTheFaceNameEndedInItsField) {
  LOGFONTA font{};
  font.lfHeight = -11;
  font.lfWeight = FW_BOLD;
  font.lfItalic = 1;
  std::memset(font.lfFaceName, 'x', sizeof font.lfFaceName);  // no terminating zero
  HFONT handle = CreateFontIndirectA(&font);
  LOGFONTA back{};
  // Five LONGs (20), eight single-byte fields (8) and a 32-character face name make 60 bytes. A
  // shorter answer would leave the fields below unfilled, so the test stops here.
  ASSERT_EQ(60, GetObjectA(handle, sizeof back, &back));
  EXPECT_EQ(-11, back.lfHeight);
  EXPECT_EQ(FW_BOLD, back.lfWeight);
  EXPECT_EQ(1, back.lfItalic);
  // The name went in as 32 letters without an end; 31 come back, because the last byte must hold
  // the terminating zero. Without it this comparison would read beyond the field.
  EXPECT_EQ(std::string(LF_FACESIZE - 1, 'x'), back.lfFaceName);
  DeleteObject(handle);
}

TEST(GdiObjects, PointFontsHaveTheCharacterHeightOf96PixelsPerInch) {
  struct Case {
    int tenths, height;
  };
  // The size is in tenths of a point, 720 to the inch, so the height is tenths * 96 / 720. 90
  // gives exactly 12, while 80 gives 10.67 and expects 10: the fraction is dropped, not rounded.
  // The sign is negative because a negative lfHeight asks for character height rather than cell
  // height.
  for (const Case& c : {Case{80, -10}, Case{90, -12}, Case{120, -16}, Case{240, -32}}) {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(c.tenths, "MS Shell Dlg"));
    LOGFONT description{};
    font.GetLogFont(&description);
    EXPECT_EQ(c.height, description.lfHeight) << c.tenths;
    EXPECT_STREQ("MS Shell Dlg", description.lfFaceName);
  }
}

TEST(GdiObjects, SelectionReturnsThePreviousObjectAndASelectedBitmapIsNotDeleted) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 10);
  // This is the bitmap a new memory DC starts with. It is kept so that it can be put back later,
  // which is the way to deselect the test's own bitmap.
  HGDIOBJ original = SelectObject(dc, bitmap);
  EXPECT_NE(nullptr, original);
  const bool wineDefers =
      ZRT_ON_WINE("Wine takes the deletion of a selected object and deletes it once it is "
                  "deselected; the documentation refuses it");
  // Where deletion is refused, the call returns FALSE and both sides are false; where Wine defers
  // it, the call succeeds and both sides are true.
  EXPECT_EQ(DeleteObject(bitmap) != FALSE, wineDefers) << "still selected";
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(nullptr, SelectObject(other, bitmap)) << "a bitmap is in one DC at a time";
  // Deselecting also carries out a deferred deletion, so the explicit DeleteObject below runs only
  // where the earlier one was refused. On both paths the handle is dead afterwards.
  EXPECT_EQ(bitmap, SelectObject(dc, original));
  if (!wineDefers) {
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_FALSE(DeleteObject(bitmap)) << "a stale handle names nothing";
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ stockBrush = SelectObject(dc, brush);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), stockBrush);
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN))) << "stock objects ignore deletion";
  // The pen can still be selected after its "deletion", which shows that the successful return
  // destroyed nothing.
  EXPECT_NE(nullptr, SelectObject(dc, GetStockObject(NULL_PEN)));
  // The brush is still selected in this context. Deleting the context first releases it, so that
  // DeleteObject on the brush can succeed at the end.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, DeviceContextStateReturnsThePreviousValues) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(OPAQUE, SetBkMode(dc, TRANSPARENT));
  EXPECT_EQ(TRANSPARENT, SetBkMode(dc, OPAQUE));
  // A new context draws text in black, which is the COLORREF value 0.
  EXPECT_EQ(0u, SetTextColor(dc, RGB(10, 20, 30)));
  EXPECT_EQ(RGB(10, 20, 30), GetTextColor(dc));
  EXPECT_EQ(TA_LEFT | TA_TOP, SetTextAlign(dc, TA_BASELINE));
  EXPECT_EQ(TA_BASELINE, SetTextAlign(dc, TA_LEFT));
  // Starting at -1 makes the 0 expected in x evidence that the call wrote the old origin.
  POINT previous{-1, -1};
  EXPECT_TRUE(SetViewportOrgEx(dc, 20, 30, &previous));
  EXPECT_EQ(0, previous.x);
  EXPECT_TRUE(SetViewportOrgEx(dc, 0, 0, &previous));
  EXPECT_EQ(20, previous.x);
  EXPECT_EQ(30, previous.y);
  DeleteDC(dc);
  // 0 is the failure value here; it cannot be mistaken for a previous mode, since TRANSPARENT is 1
  // and OPAQUE is 2.
  EXPECT_EQ(0, SetBkMode(dc, OPAQUE)) << "a deleted DC";
}

TEST(GdiText, DrawTextBreaksAtLineEndsAndWordsAsItsFormatSays) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT one{0, 0, 1000, 100};
  // The measured height of one line is the yardstick for the table, so no expectation depends on
  // the pixel size of the default font.
  const int lineHeight = DrawTextA(dc, "x", -1, &one, DT_CALCRECT | DT_SINGLELINE);
  ASSERT_GT(lineHeight, 0);
  struct Case {
    const char* text;
    UINT format;
    int width;
    int lines;
  };
  // Line ends count as breaks in both forms, "\r\n" and "\n", unless DT_SINGLELINE is set. Width
  // alone breaks nothing: at 40 pixels without DT_WORDBREAK the long sentence stays one line. A
  // line count of 0 marks the case whose exact number depends on the font.
  const Case table[] = {
      {"one\r\ntwo\r\nthree", DT_LEFT, 1000, 3},
      {"one\ntwo", DT_CENTER, 1000, 2},
      {"one\r\ntwo\r\nthree", DT_CENTER | DT_SINGLELINE, 1000, 1},
      {"a few words that are far too wide", DT_LEFT, 40, 1},
      {"a few words that are far too wide", DT_LEFT | DT_WORDBREAK, 1000, 1},
      {"a few words that are far too wide", DT_LEFT | DT_WORDBREAK, 60, 0},  // several
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    // DT_CALCRECT writes the measured size back into the rectangle, so a case must start from a
    // fresh one.
    RECT rect{0, 0, c.width, 100};
    const int height = DrawTextA(dc, c.text, -1, &rect, c.format | DT_CALCRECT);
    if (c.lines) {
      EXPECT_EQ(c.lines * lineHeight, height);
    } else {
      EXPECT_GT(height, 2 * lineHeight);
      EXPECT_LE(rect.right - rect.left, c.width) << "each wrapped line fits";
    }
  }
  DeleteDC(dc);
}

TEST(GdiText, AWordWiderThanTheLineIsBrokenNotLost) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT measure{0, 0, 1000, 100};
  const int lineHeight = DrawTextA(dc, "x", -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  RECT rect{0, 0, 30, 100};
  // There is no space to break at, and 26 letters do not fit in 30 pixels, so DT_WORDBREAK has to
  // either split the word or let it overflow. The measured rectangle tells which: it grows in
  // height when split and in width when not.
  const int height = DrawTextA(dc, "abcdefghijklmnopqrstuvwxyz", -1, &rect,
                               DT_CALCRECT | DT_WORDBREAK);
  if (ZRT_ON_LAYER("a word wider than the line is broken, so that a long path in a box stays "
                   "readable; Windows lets it run past the edge")) {
    EXPECT_GT(height, lineHeight);
    EXPECT_LE(rect.right, 30);
  } else {
    EXPECT_EQ(height, lineHeight);
    EXPECT_GT(rect.right, 30);
  }
  DeleteDC(dc);
}

// A loaded bitmap keeps its pixels after the caller frees the library of its resource. The
// layer decodes a bitmap's pixels when they are first read: until then the bitmap keeps that
// library loaded, and lets it go at the end; the system decodes at once and keeps nothing.
const char kDecodedWhenRead[] =
    "bitmaps are decoded when first read, holding their library until then; the system "
    "decodes them at once";

TEST(GdiObjects, ALoadedBitmapOutlivesTheCallersHandleOfItsLibrary) {
  HMODULE library = LoadLibraryA(ZRT_DIST_DIR "/ZRTLauncherRes.dll");
  ASSERT_NE(nullptr, library);
  // Two bitmaps come from the same resource: one is read before the library is freed, the other
  // after, and their pixels must agree.
  HBITMAP early = LoadBitmapA(library, MAKEINTRESOURCEA(5000));
  HBITMAP late = LoadBitmapA(library, MAKEINTRESOURCEA(5000));
  ASSERT_NE(nullptr, early);
  ASSERT_NE(nullptr, late);
  HDC dc = CreateCompatibleDC(nullptr);
  const POINT points[] = {{0, 0}, {100, 50}, {256, 144}, {511, 287}};
  COLORREF expected[4];
  HGDIOBJ previous = SelectObject(dc, early);
  // Reading here makes the layer decode the early bitmap while the caller still holds the library,
  // which gives reference colours.
  for (int i = 0; i < 4; ++i) expected[i] = GetPixel(dc, points[i].x, points[i].y);
  EXPECT_TRUE(FreeLibrary(library));
  const bool layer = ZRT_ON_LAYER(kDecodedWhenRead);
  if (layer) EXPECT_NE(nullptr, GetModuleHandleA("ZRTLauncherRes.dll"));  // the late bitmap's
  SelectObject(dc, late);  // on the layer decoded only now, after the caller's FreeLibrary
  for (int i = 0; i < 4; ++i) {
    // Two failed reads would both give CLR_INVALID and compare equal, so the reference value is
    // checked first.
    EXPECT_NE(CLR_INVALID, expected[i]);
    EXPECT_EQ(expected[i], GetPixel(dc, points[i].x, points[i].y)) << i;
  }
  // Holds on both paths: reading the late bitmap ended the layer's last hold on the library, and
  // elsewhere the caller's FreeLibrary already had.
  EXPECT_EQ(nullptr, GetModuleHandleA("ZRTLauncherRes.dll"));  // decoded: let go
  // The late bitmap has to leave the context before it can be deleted.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(early);
  DeleteObject(late);
}

TEST(GdiObjects, ABitmapNeverReadLetsItsLibraryGoWhenDeleted) {
  HMODULE library = LoadLibraryA(ZRT_DIST_DIR "/ZRTLauncherRes.dll");
  ASSERT_NE(nullptr, library);
  HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(5000));
  ASSERT_NE(nullptr, bitmap);
  BITMAP info{};
  // Asking for the size must not count as reading the pixels: on the layer the library is still
  // expected to be loaded after the caller frees it.
  EXPECT_EQ(static_cast<int>(sizeof info), GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(512, info.bmWidth);  // the size is known without the pixels
  EXPECT_TRUE(FreeLibrary(library));
  if (ZRT_ON_LAYER(kDecodedWhenRead)) EXPECT_NE(nullptr, GetModuleHandleA("ZRTLauncherRes.dll"));
  // With no pixel ever read, deleting the bitmap is the only event left that can release the
  // library.
  DeleteObject(bitmap);
  EXPECT_EQ(nullptr, GetModuleHandleA("ZRTLauncherRes.dll"));
}

}  // namespace
