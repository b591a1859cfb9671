// LoadBitmapA on bitmap resources of this program: every supported depth and row order gives
// the same picture, and damaged or unsupported data is refused instead of being read past.
#include <gtest/gtest.h>

#include "framework.h"

namespace {

const COLORREF kPicture[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                 {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 64, 32)}};
const COLORREF kChecker[2][3] = {{RGB(255, 255, 255), 0, RGB(255, 255, 255)},
                                 {0, RGB(255, 255, 255), 0}};

TEST(BitmapResources, EveryDepthAndRowOrderGivesThePicture) {
  struct Case {
    int id;
    int bits;
    const COLORREF (*expected)[3];
  };
  const Case table[] = {{101, 24, kPicture}, {102, 24, kPicture}, {103, 32, kPicture},
                        {104, 8, kPicture},  {105, 4, kPicture},  {106, 1, kChecker}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : table) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(c.id));
    ASSERT_NE(nullptr, bitmap);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(3, info.bmWidth);
    EXPECT_EQ(2, info.bmHeight);
    EXPECT_EQ(c.bits, info.bmBitsPixel);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(c.expected[y][x], GetPixel(dc, x, y)) << x << "," << y;
    }
    EXPECT_EQ(CLR_INVALID, GetPixel(dc, 3, 0));
    SelectObject(dc, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
}

TEST(BitmapResources, RefusesDamagedOrUnsupportedData) {
  // Truncated bits, a header cut short, a compressed bitmap, an absurd width, a height of
  // INT_MIN, a size whose byte count wraps 32 bits, a missing id.
  for (int id : {201, 202, 203, 204, 205, 206, 299}) {
    EXPECT_EQ(nullptr, LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id))) << id;
  }
}

}  // namespace
