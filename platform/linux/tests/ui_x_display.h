// X displays for tests with real windows: XClient, a connection of the test's own to a display
// (as a screenshot tool has), which finds top-level windows by title or class, reads their
// pixels back and presses keys in them; and XDisplay, the same on a private Xvfb of the test's
// own (see ui_xvfb_server.h). XDisplay::Available() is false when Xvfb is not installed (the
// test then skips).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "ui_xvfb_server.h"

namespace zrt::test {

struct PixelCount {
  int dark = 0;   // every channel below 60: text strokes
  int light = 0;  // every channel above 170: background
  int total = 0;
};

// While it lives, X errors about windows that have gone (BadWindow, BadDrawable, BadMatch)
// are ignored instead of ending the test: the windows of other programs on the display may
// vanish between listing and reading them. The calls concerned then simply fail.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display)
      : display_(display), outer_(XSetErrorHandler(&XErrorTrap::Handle)) {
    if (outer_ != &XErrorTrap::Handle) previous_ = outer_;  // a nested trap keeps the first's
  }
  ~XErrorTrap() {
    XSync(display_, False);  // errors of requests still in flight arrive under the trap
    XSetErrorHandler(outer_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  static int Handle(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch) {
      return 0;
    }
    return previous_ ? previous_(display, error) : 0;
  }

  static inline XErrorHandler previous_ = nullptr;  // for every other error
  Display* display_;
  XErrorHandler outer_;
};

class XClient {
 public:
  // A connection to the display of this name (DISPLAY's form); none when the name is null.
  explicit XClient(const char* name) : display_(name ? XOpenDisplay(name) : nullptr) {}

  ~XClient() {
    if (display_) XCloseDisplay(display_);
  }

  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Open() const { return display_ != nullptr; }
  Display* Connection() const { return display_; }

  // The viewable top-level window with this title (any title when it is empty; other than
  // `other`, and of this WM_CLASS class when one is given), waiting for it; 0 when none
  // appeared within the limit.
  Window WaitForWindow(const std::string& title, std::chrono::seconds limit, Window other = 0,
                       const std::string& windowClass = "") {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Window found = FindWindow(title, other, windowClass)) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }

  // Counts the window's pixels, waiting until some text has been drawn (or the limit).
  PixelCount WaitForText(Window window, std::chrono::seconds limit) {
    PixelCount count;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (count.dark == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      count = CountPixels(window);
    }
    return count;
  }

  void PressKey(Window window, KeySym symbol) {
    XErrorTrap trap(display_);
    XKeyEvent key{};
    key.display = display_;
    key.window = window;
    key.root = DefaultRootWindow(display_);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display_, symbol);
    key.type = KeyPress;
    XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display_);
  }

  int Width(Window window) {
    XErrorTrap trap(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return attributes.width;
  }

  // The viewable top-level window as WaitForWindow finds it, without waiting.
  Window FindWindow(const std::string& title, Window other, const std::string& windowClass) {
    XErrorTrap trap(display_);
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes{};
      if (children[i] != other && HasTitle(children[i], title) &&
          XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable && HasClass(children[i], windowClass)) {
        found = children[i];
      }
    }
    if (children) XFree(children);
    return found;
  }

 private:
  bool HasTitle(Window window, const std::string& title) {
    if (title.empty()) return true;
    char* name = nullptr;
    const bool matches = XFetchName(display_, window, &name) && name && title == name;
    if (name) XFree(name);
    return matches;
  }

  bool HasClass(Window window, const std::string& windowClass) {
    if (windowClass.empty()) return true;
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return false;
    const bool matches = hint.res_class && windowClass == hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return matches;
  }

  PixelCount CountPixels(Window window) {
    XErrorTrap trap(display_);
    XWindowAttributes attributes{};
    PixelCount count;
    if (!XGetWindowAttributes(display_, window, &attributes)) return count;
    XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image) return count;
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count.dark += r < 60 && g < 60 && b < 60;
        count.light += r > 170 && g > 170 && b > 170;
        ++count.total;
      }
    }
    XDestroyImage(image);
    return count;
  }

  Display* display_;
};

// The private Xvfb comes before the connection to it.
struct OwnXvfb {
  XvfbServer server;
};

class XDisplay : private OwnXvfb, public XClient {
 public:
  static bool Available() { return XvfbServer::Installed(); }

  XDisplay() : XClient(server.Running() ? server.Name().c_str() : nullptr) {}

  const std::string& Name() const { return server.Name(); }  // the value for DISPLAY
};

}  // namespace zrt::test
