// D3D9Constants.h: the Direct3D 9 constants that the requirement checks read in detection keys
// and write to the hardware configuration file, at the values Direct3D 9 publishes. The
// launcher makes no Direct3D call; these are only numbers in the detection results.
#pragma once

#include <cstdint>

// Packs four characters with the first in the lowest byte: 'D', 'X', 'T', '1' are 0x44, 0x58,
// 0x54, 0x31 and give 0x31545844. The inner cast to uint8_t keeps a negative char from spreading
// its sign over the higher bytes.
#define ZRT_MAKEFOURCC(a, b, c, d)                                                      \
  (static_cast<uint32_t>(static_cast<uint8_t>(a)) |                                     \
   (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |                              \
   (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |                             \
   (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24))

// D3DFORMAT
enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  // The letters give the channels from the highest bits down with their widths. X8 below marks
  // bits that are present but unused, so both formats take 32 bits, which is why
  // CheckDeviceFormats can pair an X8R8G8B8 display with an A8R8G8B8 back buffer.
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A2B10G10R10 = 31,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_G16R16 = 34,
  D3DFMT_A2R10G10B10 = 35,
  D3DFMT_A16B16G16R16 = 36,
  D3DFMT_A8P8 = 40,
  // One byte per pixel, an index into a palette of colours.
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_V8U8 = 60,
  D3DFMT_L6V5U5 = 61,
  D3DFMT_X8L8V8U8 = 62,
  D3DFMT_Q8W8V8U8 = 63,
  D3DFMT_V16U16 = 64,
  D3DFMT_A2W10V10U10 = 67,
  // From here some codes are four packed characters rather than small numbers, which is why the
  // enumeration needs an unsigned 32-bit base.
  D3DFMT_UYVY = ZRT_MAKEFOURCC('U', 'Y', 'V', 'Y'),
  D3DFMT_R8G8_B8G8 = ZRT_MAKEFOURCC('R', 'G', 'B', 'G'),
  D3DFMT_YUY2 = ZRT_MAKEFOURCC('Y', 'U', 'Y', '2'),
  D3DFMT_G8R8_G8B8 = ZRT_MAKEFOURCC('G', 'R', 'G', 'B'),
  D3DFMT_DXT1 = ZRT_MAKEFOURCC('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = ZRT_MAKEFOURCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = ZRT_MAKEFOURCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = ZRT_MAKEFOURCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = ZRT_MAKEFOURCC('D', 'X', 'T', '5'),
  // Depth codes do not rise with precision: D32 is 71 and D16 is 80, so they must not be compared
  // by size.
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  // 24 bits of depth and 8 of stencil; D24X8 leaves those 8 unused.
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_L16 = 81,
  D3DFMT_D32F_LOCKABLE = 82,
  D3DFMT_D24FS8 = 83,
  D3DFMT_VERTEXDATA = 100,
  // Element formats of index buffers, not of pixels.
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_Q16W16V16U16 = 110,
  D3DFMT_MULTI2_ARGB8 = ZRT_MAKEFOURCC('M', 'E', 'T', '1'),
  D3DFMT_R16F = 111,
  D3DFMT_G16R16F = 112,
  D3DFMT_A16B16G16R16F = 113,
  D3DFMT_R32F = 114,
  D3DFMT_G32R32F = 115,
  D3DFMT_A32B32G32R32F = 116,
  D3DFMT_CxV8U8 = 117,
};

// Device type, usages and resource types of the recorded format queries.
const uint32_t D3DDEVTYPE_HAL = 1;
// Usages are bits, while the resource types are plain numbers; the value 1 occurs in both and in
// the device type, so an argument's place alone tells them apart.
const uint32_t D3DUSAGE_RENDERTARGET = 0x1;
const uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
const uint32_t D3DRTYPE_SURFACE = 1;
const uint32_t D3DRTYPE_TEXTURE = 3;

// Capability bits (D3DCAPS9).
const uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
const uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;
const uint32_t D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x00000010;
const uint32_t D3DPTEXTURECAPS_POW2 = 0x00000002;
const uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
const uint32_t D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080;
// A bit has meaning only within its own capability word: D3DPTEXTURECAPS_ALPHAPALETTE is 0x80 too.
const uint32_t D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
const uint32_t D3DPRASTERCAPS_FOGTABLE = 0x00000100;
const uint32_t D3DPRASTERCAPS_FOGRANGE = 0x00010000;
const uint32_t D3DPRASTERCAPS_WFOG = 0x00100000;
const uint32_t D3DPRASTERCAPS_ZFOG = 0x00200000;
const uint32_t D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x02000000;
const uint32_t D3DPRASTERCAPS_DEPTHBIAS = 0x04000000;
const uint32_t D3DCAPS2_FULLSCREENGAMMA = 0x00020000;
// The top bit, negative when read as a signed int; test it on an unsigned value.
const uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;
