// make_splash OUTPUT.bmp
// Paints the launcher's splash picture and writes it as a bitmap file: the 14-byte
// BITMAPFILEHEADER, then the device-independent bitmap (a 40-byte BITMAPINFOHEADER, then 24-bit
// BGR rows, bottom row first, each padded to four bytes). A resource script's BITMAP statement
// stores the bitmap without the file header. The picture is procedural: a night
// sky with stars, a ringed planet, two ranges of mountains and the title in glowing strokes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int kWidth = 512;
const int kHeight = 288;

struct Colour {
  float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

float SmoothStep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

class Canvas {
 public:
  Canvas() : pixels_(kWidth * kHeight) {}
  Colour& At(int x, int y) { return pixels_[y * kWidth + x]; }  // y = 0 is the top row
  void Blend(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0) return;
    At(x, y) = Mix(At(x, y), c, Clamp01(alpha));
  }
  void Add(int x, int y, Colour c, float amount) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || amount <= 0) return;
    Colour& p = At(x, y);
    p = {p.r + c.r * amount, p.g + c.g * amount, p.b + c.b * amount};
  }
  std::vector<uint8_t> ToBitmapFile() const;

 private:
  std::vector<Colour> pixels_;
};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Canvas::ToBitmapFile() const {
  const int stride = (kWidth * 3 + 3) & ~3;
  const uint32_t fileHeaderSize = 14, infoHeaderSize = 40;
  std::vector<uint8_t> out;
  out.push_back('B');                  // bfType "BM"
  out.push_back('M');
  PutLe(out, fileHeaderSize + infoHeaderSize + stride * kHeight, 4);  // bfSize
  PutLe(out, 0, 4);                    // bfReserved1, bfReserved2
  PutLe(out, fileHeaderSize + infoHeaderSize, 4);  // bfOffBits: no colour table
  PutLe(out, infoHeaderSize, 4);       // biSize
  PutLe(out, kWidth, 4);               // biWidth
  PutLe(out, kHeight, 4);              // biHeight: positive, bottom-up
  PutLe(out, 1, 2);                    // biPlanes
  PutLe(out, 24, 2);                   // biBitCount
  PutLe(out, 0, 4);                    // biCompression: BI_RGB
  PutLe(out, stride * kHeight, 4);     // biSizeImage
  PutLe(out, 2835, 4);                 // 72 dots per inch
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);                    // biClrUsed
  PutLe(out, 0, 4);                    // biClrImportant
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (int y = kHeight - 1; y >= 0; --y) {
    const Colour* row = &pixels_[y * kWidth];
    for (int x = 0; x < kWidth; ++x) {
      out.push_back(byte(row[x].b));
      out.push_back(byte(row[x].g));
      out.push_back(byte(row[x].r));
    }
    for (int pad = kWidth * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// A small deterministic generator, so that every build paints the same picture.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_;
};

void PaintSky(Canvas& canvas) {
  const Colour top{0.02f, 0.03f, 0.10f}, middle{0.10f, 0.07f, 0.25f}, horizon{0.55f, 0.22f, 0.38f};
  for (int y = 0; y < kHeight; ++y) {
    const float t = static_cast<float>(y) / (kHeight - 1);
    const Colour c = t < 0.55f ? Mix(top, middle, t / 0.55f)
                               : Mix(middle, horizon, SmoothStep(0.55f, 0.85f, t));
    for (int x = 0; x < kWidth; ++x) canvas.At(x, y) = c;
  }
}

void PaintStars(Canvas& canvas) {
  Random random(20061207u);
  for (int i = 0; i < 420; ++i) {
    const int x = static_cast<int>(random.Next() * kWidth);
    const int y = static_cast<int>(random.Next() * random.Next() * kHeight * 0.8f);
    const float brightness = 0.25f + 0.75f * random.Next() * random.Next();
    const Colour tint = Mix({0.75f, 0.85f, 1.0f}, {1.0f, 0.9f, 0.75f}, random.Next());
    canvas.Add(x, y, tint, brightness);
    if (brightness > 0.8f) {  // the brightest get a small cross of light
      for (int d = 1; d <= 3; ++d) {
        const float fall = brightness * 0.35f / d;
        canvas.Add(x + d, y, tint, fall);
        canvas.Add(x - d, y, tint, fall);
        canvas.Add(x, y + d, tint, fall);
        canvas.Add(x, y - d, tint, fall);
      }
    }
  }
}

// The ring is a tilted ellipse around the planet; its back half lies behind the planet.
struct Planet {
  float cx = 394, cy = 92, radius = 58;
  float ringTilt = -0.28f, ringInner = 1.35f, ringOuter = 2.05f, ringFlatten = 0.22f;

  // Ring coverage and colour at a point; 'front' tells whether it passes before the planet.
  float Ring(float x, float y, bool& front) const {
    const float dx = x - cx, dy = y - cy;
    const float c = std::cos(ringTilt), s = std::sin(ringTilt);
    const float u = (dx * c + dy * s) / radius;
    const float v = (-dx * s + dy * c) / (radius * ringFlatten);
    const float r = std::sqrt(u * u + v * v);
    front = v > 0;
    const float edge = 0.02f;
    float alpha = SmoothStep(ringInner - edge, ringInner + edge, r) *
                  (1 - SmoothStep(ringOuter - edge, ringOuter + edge, r));
    alpha *= 0.55f + 0.35f * std::sin(r * 38.0f) * std::sin(r * 11.0f);  // bands
    return Clamp01(alpha);
  }
};

void PaintRing(Canvas& canvas, const Planet& planet, bool frontHalf) {
  const Colour ringColour{0.95f, 0.80f, 0.62f};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool front = false;
      const float alpha = planet.Ring(x + 0.5f, y + 0.5f, front);
      if (front == frontHalf) canvas.Blend(x, y, ringColour, alpha * 0.85f);
    }
}

void PaintPlanet(Canvas& canvas, const Planet& planet) {
  const Colour day{0.93f, 0.55f, 0.32f}, band{0.62f, 0.25f, 0.22f}, night{0.05f, 0.03f, 0.08f};
  const float lx = -0.62f, ly = -0.55f, lz = 0.56f;  // light from the upper left
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float dx = (x + 0.5f - planet.cx) / planet.radius;
      const float dy = (y + 0.5f - planet.cy) / planet.radius;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Atmosphere: a thin glow just outside the disc.
      if (d > 1.0f) {
        canvas.Add(x, y, {0.9f, 0.45f, 0.5f}, 0.35f * std::exp(-(d - 1.0f) * 14.0f));
        if (d > 1.02f) continue;
      }
      const float dz = std::sqrt(std::max(0.0f, 1 - dx * dx - dy * dy));
      const float light = Clamp01(dx * lx + dy * ly + dz * lz);
      const float latitude = dy + 0.15f * dx;
      const float stripes = 0.5f + 0.5f * std::sin(latitude * 17.0f + std::sin(dx * 5.0f) * 0.8f);
      Colour surface = Mix(day, band, stripes * 0.7f);
      surface = Mix(night, surface, std::pow(light, 0.8f));
      const float rim = std::pow(1 - dz, 3.0f) * light;
      surface = {surface.r + rim * 0.5f, surface.g + rim * 0.25f, surface.b + rim * 0.3f};
      canvas.Blend(x, y, surface, SmoothStep(1.02f, 0.98f, d));
    }
}

// A range of mountains: a ridge line from a sum of sines, filled below, with a faint rim of
// light along the ridge.
void PaintMountains(Canvas& canvas, float base, float height, const float (&waves)[3][3],
                    Colour fill, Colour rimLight) {
  for (int x = 0; x < kWidth; ++x) {
    float ridge = base;
    for (const auto& wave : waves) ridge -= height * wave[0] * std::sin(x * wave[1] + wave[2]);
    for (int y = 0; y < kHeight; ++y) {
      const float inside = SmoothStep(ridge - 0.7f, ridge + 0.7f, static_cast<float>(y));
      if (inside <= 0) continue;
      const float depth = Clamp01((y - ridge) / 40.0f);
      canvas.Blend(x, y, Mix(Mix(rimLight, fill, SmoothStep(0.0f, 0.08f, depth)), fill, depth),
                   inside);
    }
  }
}

// Glyphs drawn as strokes on a 4 x 6 grid (x to the right, y downwards).
struct Stroke {
  float x0, y0, x1, y1;
};

struct Glyph {
  char letter;
  std::vector<Stroke> strokes;
};

const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      {'Z', {{0, 0, 4, 0}, {4, 0, 0, 6}, {0, 6, 4, 6}}},
      {'E', {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}}},
      {'R', {{0, 6, 0, 0}, {0, 0, 3, 0}, {3, 0, 4, 0.8f}, {4, 0.8f, 4, 2.2f}, {4, 2.2f, 3, 3},
             {3, 3, 0, 3}, {2, 3, 4, 6}}},
      {'I', {{2, 0, 2, 6}, {1, 0, 3, 0}, {1, 6, 3, 6}}},
      {'T', {{0, 0, 4, 0}, {2, 0, 2, 6}}},
      {'H', {{0, 0, 0, 6}, {4, 0, 4, 6}, {0, 3, 4, 3}}},
      {'L', {{0, 0, 0, 6}, {0, 6, 4, 6}}},
      {'A', {{0, 6, 2, 0}, {2, 0, 4, 6}, {0.7f, 4, 3.3f, 4}}},
      {'U', {{0, 0, 0, 5}, {0, 5, 1, 6}, {1, 6, 3, 6}, {3, 6, 4, 5}, {4, 5, 4, 0}}},
      {'N', {{0, 6, 0, 0}, {0, 0, 4, 6}, {4, 6, 4, 0}}},
      {'C', {{4, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 5}, {0, 5, 1, 6}, {1, 6, 4, 6}}},
  };
  return glyphs;
}

float DistanceToSegment(float px, float py, const Stroke& s) {
  const float vx = s.x1 - s.x0, vy = s.y1 - s.y0;
  const float t = Clamp01(((px - s.x0) * vx + (py - s.y0) * vy) / (vx * vx + vy * vy));
  const float dx = px - (s.x0 + t * vx), dy = py - (s.y0 + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Draws text centred on centreX with its top at top; 'cell' is one grid unit in pixels.
void PaintTitle(Canvas& canvas, const char* text, float centreX, float top, float cell,
                float halfWidth, float spacing, Colour core, Colour glow, float glowAmount) {
  std::vector<Stroke> strokes;
  const float advance = 4 * cell + spacing;
  int count = 0;
  for (const char* p = text; *p; ++p) ++count;
  const float left = centreX - (count * advance - spacing) / 2;
  for (int i = 0; i < count; ++i)
    for (const Glyph& glyph : Glyphs())
      if (glyph.letter == text[i])
        for (const Stroke& s : glyph.strokes)
          strokes.push_back({left + i * advance + s.x0 * cell, top + s.y0 * cell,
                             left + i * advance + s.x1 * cell, top + s.y1 * cell});
  const int margin = static_cast<int>(halfWidth * 8);
  const int x0 = static_cast<int>(left) - margin, x1 = static_cast<int>(left + count * advance) + margin;
  const int y0 = static_cast<int>(top) - margin, y1 = static_cast<int>(top + 6 * cell) + margin;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = 1e9f;
      for (const Stroke& s : strokes) d = std::min(d, DistanceToSegment(x + 0.5f, y + 0.5f, s));
      canvas.Add(x, y, glow, glowAmount * std::exp(-d / (halfWidth * 2.5f)));
      canvas.Blend(x, y, core, Clamp01(halfWidth + 0.5f - d));
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_splash OUTPUT.bmp\n");
    return 2;
  }
  Canvas canvas;
  const Planet planet;
  PaintSky(canvas);
  PaintStars(canvas);
  PaintRing(canvas, planet, false);
  PaintPlanet(canvas, planet);
  PaintRing(canvas, planet, true);
  const float far[3][3] = {{0.45f, 0.021f, 0.3f}, {0.3f, 0.053f, 1.7f}, {0.15f, 0.13f, 0.4f}};
  const float near[3][3] = {{0.5f, 0.013f, 2.2f}, {0.3f, 0.041f, 0.9f}, {0.2f, 0.11f, 2.9f}};
  PaintMountains(canvas, 226, 26, far, {0.16f, 0.08f, 0.20f}, {0.70f, 0.35f, 0.45f});
  PaintMountains(canvas, 258, 22, near, {0.04f, 0.02f, 0.07f}, {0.45f, 0.22f, 0.32f});
  PaintTitle(canvas, "ZERITH", 136, 104, 7.5f, 2.2f, 11, {1.0f, 0.96f, 0.88f}, {1.0f, 0.55f, 0.3f},
             0.55f);
  PaintTitle(canvas, "LAUNCHER", 136, 166, 2.6f, 0.8f, 8, {0.85f, 0.85f, 0.95f},
             {0.5f, 0.6f, 1.0f}, 0.25f);
  const std::vector<uint8_t> bitmap = canvas.ToBitmapFile();
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bitmap.data(), 1, bitmap.size(), out) == bitmap.size();
  return (std::fclose(out) == 0 && written) ? 0 : 1;
}
