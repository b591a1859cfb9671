// splash_bench: the time from starting a program (the launcher, or Wine with the launcher) to
// the splash picture's pixels on the X screen, as a separate X client reads them back. Prints
// the milliseconds; a benchmark, not a test. Linux-only: it reads the screen through Xlib.
//
//   splash_bench <splash.bmp> <program> [arguments...]
//
// The picture is expected where the launcher puts it: centred on the screen. A few points of
// it, spread over the picture and of distinct colours, are read from the root window until
// all of them show the picture's colours (the screen is read, so the pixels are those the
// server shows, whoever drew them). The program is then waited for, so that runs do not
// overlap. Exit status 1 when the picture does not appear within 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
};

uint32_t Le(const std::vector<unsigned char>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
  return value;
}

// A 24-bit uncompressed bitmap file, as the resource library's splash is made.
bool ReadBitmap(const char* file, Picture& picture) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0)
    return false;
  const uint32_t offset = Le(b, 10, 4);
  picture.width = static_cast<int>(Le(b, 18, 4));
  const int height = static_cast<int>(Le(b, 22, 4));
  picture.height = height < 0 ? -height : height;
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
  if (picture.width <= 0 || offset + stride * picture.height > b.size()) return false;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const size_t row = offset + stride * (height > 0 ? picture.height - 1 - y : y);
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = &b[row + 3 * x];
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  return true;
}

struct Point {
  int x, y;  // in the picture
  uint32_t colour;
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

// Points on a 7 x 5 grid, skipping any whose colour another point already has: a screen that
// merely shares the background's colour cannot pass for the picture.
std::vector<Point> SamplePoints(const Picture& picture) {
  std::vector<Point> points;
  for (int gy = 1; gy <= 5; ++gy) {
    for (int gx = 1; gx <= 7; ++gx) {
      const int x = picture.width * gx / 8, y = picture.height * gy / 6;
      const uint32_t colour = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      bool seen = false;
      for (const Point& p : points) seen = seen || Near(p.colour, colour);
      if (!seen) points.push_back({x, y, colour});
    }
  }
  return points;
}

uint32_t ScreenPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  auto channel = [value](unsigned long mask) -> uint32_t {
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return max ? static_cast<uint32_t>(((value & mask) >> shift) * 255 / max) : 0;
  };
  return channel(visual->red_mask) << 16 | channel(visual->green_mask) << 8 |
         channel(visual->blue_mask);
}

bool Shown(Display* display, const std::vector<Point>& points, int left, int top) {
  for (const Point& p : points)
    if (!Near(ScreenPixel(display, left + p.x, top + p.y), p.colour)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: splash_bench <splash.bmp> <program> [arguments...]\n");
    return 2;
  }
  Picture picture;
  if (!ReadBitmap(argv[1], picture)) {
    std::fprintf(stderr, "splash_bench: %s is no 24-bit bitmap file\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "splash_bench: no X display\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  const int left = (DisplayWidth(display, screen) - picture.width) / 2;
  const int top = (DisplayHeight(display, screen) - picture.height) / 2;
  const std::vector<Point> points = SamplePoints(picture);
  if (Shown(display, points, left, top)) {
    std::fprintf(stderr, "splash_bench: the picture is on the screen before the start\n");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::fprintf(stderr, "splash_bench: cannot start %s\n", argv[2]);
    return 2;
  }
  bool shown = false;
  double milliseconds = 0;
  while (!shown) {
    shown = Shown(display, points, left, top);
    milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (milliseconds > 10000) break;
  }
  if (!shown) kill(child, SIGTERM);
  int status;
  while (waitpid(child, &status, 0) < 0) {
  }
  XCloseDisplay(display);
  if (!shown) {
    std::fprintf(stderr, "splash_bench: no picture within 10 s\n");
    return 1;
  }
  std::printf("%.3f\n", milliseconds);
  return 0;
}
