// Decoding device-independent bitmaps from untrusted resource bytes: headers whose sizes wrap
// or exceed what can be held are refused before anything is allocated or read, and bitmaps at
// the limits still decode.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../ui/gdi_objects.h"

namespace {

using zrt::ui::gdi::DecodeDib;

struct Header {
  int32_t width;
  int32_t height;
  uint16_t bits;
  uint32_t compression = BI_RGB;
  uint32_t colours = 0;
  uint32_t headerSize = 40;
};

// The header, then 'extra' zero bytes (colour table and bits).
std::vector<BYTE> Dib(const Header& h, size_t extra) {
  BITMAPINFOHEADER header{};
  header.biSize = h.headerSize;
  header.biWidth = h.width;
  header.biHeight = h.height;
  header.biPlanes = 1;
  header.biBitCount = h.bits;
  header.biCompression = h.compression;
  header.biClrUsed = h.colours;
  std::vector<BYTE> bytes(sizeof header + extra, 0);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

// A bitmap of a test table: what it stands for, its header and the bytes after it.
struct DibCase {
  const char* what;
  Header header;
  size_t extra;
};

TEST(BitmapDecoding, RefusesHeadersWhoseSizesWrapOrCannotBeHeld) {
  const DibCase table[] = {
      {"height INT_MIN, whose magnitude has no 32-bit value", {1, INT_MIN, 24}, 64},
      {"height INT_MIN at the widest", {32768, INT_MIN, 32}, 64},
      {"width INT_MIN", {INT_MIN, 1, 24}, 64},
      {"negative width", {-3, 2, 24}, 64},
      {"32768 x 32768 x 32: 2^32 bytes of bits, 0 in 32 bits", {32768, 32768, 32}, 64},
      {"the same top-down", {32768, -32768, 32}, 64},
      {"32768 x 65536 x 16 colours: 2^30 bytes", {32768, 65536, 4}, 64},
      {"a side above 32768", {32769, 1, 1}, 8192},
      {"a row of 2^35 bits", {0x40000000, 1, 32}, 64},
      {"no pixels", {0, 0, 24}, 64},
      {"header size beyond the data", {1, 1, 24, BI_RGB, 0, 0xFFFFFFFFu}, 64},
      {"header size below the header", {1, 1, 24, BI_RGB, 0, 12}, 64},
      {"more pixels than the limit, with every byte present",
       {4097, 4096, 1}, 8 + 4096 * ((4097 + 31) / 32 * 4)},
      {"bits cut short by one byte", {3, 2, 24}, 2 * 12 - 1},
      {"16 bits a pixel", {3, 2, 16}, 64},
      {"run-length compressed", {3, 2, 8, 1}, 2048},
  };
  for (const DibCase& c : table) {
    const std::vector<BYTE> bytes = Dib(c.header, c.extra);
    EXPECT_EQ(nullptr, DecodeDib(bytes.data(), bytes.size())) << c.what;
  }
  EXPECT_EQ(nullptr, DecodeDib(nullptr, 0));
}

TEST(BitmapDecoding, DecodesBitmapsAtTheLimits) {
  const DibCase table[] = {
      {"the widest row", {32768, 1, 24}, 32768 * 3},
      {"the tallest column, top-down", {1, -32768, 32}, 32768 * 4},
      {"exactly the most pixels", {32768, 512, 1}, 8 + 512 * 4096},
      {"a colour table longer than the depth has", {2, 1, 1, BI_RGB, 0xFFFFFFFFu}, 256 * 4 + 4},
  };
  for (const DibCase& c : table) {
    const std::vector<BYTE> bytes = Dib(c.header, c.extra);
    const auto bitmap = DecodeDib(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, bitmap) << c.what;
    const int64_t height = c.header.height < 0 ? -int64_t{c.header.height} : c.header.height;
    EXPECT_EQ(c.header.width, bitmap->width) << c.what;
    EXPECT_EQ(height, bitmap->height) << c.what;
    EXPECT_EQ(static_cast<size_t>(c.header.width) * static_cast<size_t>(height),
              bitmap->pixels.size())
        << c.what;
  }
}

// Rows of 24- and 32-bit pixels, bottom-up, of widths with and without row padding, the last
// row ending exactly where the data ends: blue, green, red bytes give 0xRRGGBB, and the fourth
// byte of a 32-bit pixel is not part of the colour.
TEST(BitmapDecoding, TrueColourRowsGiveTheirColoursWhateverTheWidth) {
  for (uint16_t bits : {uint16_t{24}, uint16_t{32}}) {
    for (int32_t width : {1, 3, 4, 5}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " wide");
      const size_t bytesPerPixel = bits / 8;
      const size_t stride = (width * bytesPerPixel + 3) / 4 * 4;
      std::vector<BYTE> bytes = Dib({width, 2, bits}, 2 * stride);
      BYTE* rows = bytes.data() + sizeof(BITMAPINFOHEADER);
      for (int line = 0; line < 2; ++line) {
        for (int x = 0; x < width; ++x) {
          BYTE* pixel = rows + line * stride + x * bytesPerPixel;
          pixel[0] = static_cast<BYTE>(0x10 + x);         // blue
          pixel[1] = static_cast<BYTE>(0x20 + line);      // green
          pixel[2] = static_cast<BYTE>(0x80 + x + line);  // red
          if (bytesPerPixel == 4) pixel[3] = 0xEE;        // unused
        }
      }
      const auto bitmap = DecodeDib(bytes.data(), bytes.size());
      ASSERT_NE(nullptr, bitmap);
      ASSERT_EQ(static_cast<size_t>(width) * 2, bitmap->pixels.size());
      for (int y = 0; y < 2; ++y) {
        const int line = 1 - y;  // bottom-up: the last row in the data is the top one
        for (int x = 0; x < width; ++x) {
          const uint32_t expected = static_cast<uint32_t>(0x80 + x + line) << 16 |
                                    static_cast<uint32_t>(0x20 + line) << 8 |
                                    static_cast<uint32_t>(0x10 + x);
          EXPECT_EQ(expected, bitmap->pixels[static_cast<size_t>(y) * width + x])
              << "at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(BitmapDecoding, CompatibleBitmapsObeyTheSameLimits) {
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(nullptr, 32768, 32768));
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(nullptr, 4097, 4096));
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(nullptr, 32769, 1));
  HBITMAP largest = CreateCompatibleBitmap(nullptr, 4096, 4096);
  ASSERT_NE(nullptr, largest);
  EXPECT_TRUE(DeleteObject(largest));
}

}  // namespace
