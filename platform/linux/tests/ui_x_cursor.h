// The cursor an X server shows, read through XFixes, for tests that check which cursor a
// window shows. Linux only; the library is loaded at run time, so that its i386 headers need
// not be installed.
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>

namespace zrt::test {

// The layout of libXfixes' XFixesCursorImage.
struct CursorImage {
  short x, y;
  unsigned short width, height, xhot, yhot;
  unsigned long serial;
  unsigned long* pixels;  // ARGB
  Atom atom;
  const char* name;
};

enum class Shape { Unknown, Arrow, IBeam };

class CursorReader {
 public:
  CursorReader() : library_(dlopen("libXfixes.so.3", RTLD_NOW)) {
    if (!library_) return;
    query_ = reinterpret_cast<QueryVersion>(dlsym(library_, "XFixesQueryVersion"));
    image_ = reinterpret_cast<GetImage>(dlsym(library_, "XFixesGetCursorImage"));
  }
  ~CursorReader() {
    if (library_) dlclose(library_);
  }
  CursorReader(const CursorReader&) = delete;
  CursorReader& operator=(const CursorReader&) = delete;

  bool Usable(Display* display) {
    int major = 4, minor = 0;
    return query_ && image_ && query_(display, &major, &minor);
  }

  // An arrow has its hot spot at the top left of its shape; an I-beam is tall and narrow
  // with its hot spot inside. (The X server's own cursor, a cross, is neither.)
  Shape ShapeShown(Display* display) {
    CursorImage* image = image_(display);
    if (!image) return Shape::Unknown;
    int left = image->width, top = image->height, right = -1, bottom = -1;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        if ((image->pixels[y * image->width + x] >> 24) < 0x80) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    Shape shape = Shape::Unknown;
    const int width = right - left + 1, height = bottom - top + 1;
    if (right >= 0 && image->xhot - left <= 2 && image->yhot - top <= 2) {
      shape = Shape::Arrow;
    } else if (right >= 0 && 2 * width <= height && image->yhot > top && image->yhot < bottom) {
      shape = Shape::IBeam;
    }
    XFree(image);
    return shape;
  }

 private:
  using QueryVersion = int (*)(Display*, int*, int*);
  using GetImage = CursorImage* (*)(Display*);
  void* library_;
  QueryVersion query_ = nullptr;
  GetImage image_ = nullptr;
};

}  // namespace zrt::test
