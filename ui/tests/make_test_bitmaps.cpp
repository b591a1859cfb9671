// make_test_bitmaps FOLDER: writes the device-independent bitmaps (no file header, as bitmap
// resources are stored) that ui_bitmap_test loads: one 3 x 2 picture in every supported
// depth and row order, and damaged or unsupported ones that LoadBitmapA must refuse.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The picture, top row first: red, green, blue / white, black, brown.
const uint8_t kPicture[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                   {{255, 255, 255}, {0, 0, 0}, {128, 64, 32}}};

void Put(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes Header(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours) {
  Bytes out;
  Put(out, 40, 4);
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(bits), 2);
  Put(out, compression, 4);
  Put(out, 0, 4);
  Put(out, 2835, 4);
  Put(out, 2835, 4);
  Put(out, colours, 4);
  Put(out, 0, 4);
  return out;
}

void Pad(Bytes& row) {
  while (row.size() % 4) row.push_back(0);
}

// Rows in storage order: bottom-up unless topDown.
Bytes Direct(int bits, bool topDown) {
  Bytes out = Header(3, topDown ? -2 : 2, bits, 0, 0);
  for (int stored = 0; stored < 2; ++stored) {
    const int y = topDown ? stored : 1 - stored;
    Bytes row;
    for (int x = 0; x < 3; ++x) {
      row.push_back(kPicture[y][x][2]);
      row.push_back(kPicture[y][x][1]);
      row.push_back(kPicture[y][x][0]);
      if (bits == 32) row.push_back(0);
    }
    Pad(row);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Palette entry i is pixel i of the picture (row-major); indices packed at the given depth.
Bytes Paletted(int bits) {
  Bytes out = Header(3, 2, bits, 0, 6);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      out.push_back(kPicture[y][x][2]);
      out.push_back(kPicture[y][x][1]);
      out.push_back(kPicture[y][x][0]);
      out.push_back(0);
    }
  }
  for (int stored = 0; stored < 2; ++stored) {
    const int y = 1 - stored;
    Bytes row;
    if (bits == 8) {
      for (int x = 0; x < 3; ++x) row.push_back(static_cast<uint8_t>(y * 3 + x));
    } else {  // 4 bits: two pixels a byte, the first in the high half
      row.push_back(static_cast<uint8_t>((y * 3) << 4 | (y * 3 + 1)));
      row.push_back(static_cast<uint8_t>((y * 3 + 2) << 4));
    }
    Pad(row);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// One bit a pixel: a black and white checker, palette black then white.
Bytes Monochrome() {
  Bytes out = Header(3, 2, 1, 0, 2);
  Put(out, 0x000000, 4);
  Put(out, 0xFFFFFF, 4);
  // Rows are 32 bits each, bottom row first, pixels from the high bit: 0 1 0, then 1 0 1.
  for (uint8_t row : {uint8_t{0x40}, uint8_t{0xA0}}) {
    out.push_back(row);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  Write(folder + "/bottom_up_24.dib", Direct(24, false));
  Write(folder + "/top_down_24.dib", Direct(24, true));
  Write(folder + "/bottom_up_32.dib", Direct(32, false));
  Write(folder + "/paletted_8.dib", Paletted(8));
  Write(folder + "/paletted_4.dib", Paletted(4));
  Write(folder + "/monochrome.dib", Monochrome());
  Bytes truncated = Header(100, 100, 24, 0, 0);
  truncated.resize(truncated.size() + 600);
  Write(folder + "/truncated.dib", truncated);
  Bytes shortHeader = Header(3, 2, 24, 0, 0);
  shortHeader.resize(20);
  Write(folder + "/short_header.dib", shortHeader);
  Bytes compressed = Direct(24, false);
  compressed[16] = 1;  // BI_RLE8
  Write(folder + "/compressed.dib", compressed);
  Bytes huge = Header(100000, 2, 24, 0, 0);
  huge.resize(huge.size() + 64);
  Write(folder + "/huge.dib", huge);
  // Sizes that wrap: a height of INT_MIN has no 32-bit magnitude, and 32768 x 32768 x 32 bits
  // is 2^32 bytes, 0 in 32 bits.
  Bytes minHeight = Header(3, INT32_MIN, 24, 0, 0);
  minHeight.resize(minHeight.size() + 64);
  Write(folder + "/min_height.dib", minHeight);
  Bytes wrapping = Header(32768, 32768, 32, 0, 0);
  wrapping.resize(wrapping.size() + 64);
  Write(folder + "/wrapping.dib", wrapping);
  return 0;
}
