// A private X display for tests with real windows: starts Xvfb on a free display number,
// finds top-level windows by title, reads their pixels back and presses keys in them.
// Available() is false when Xvfb is not installed (the test then skips).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "ui_child_process.h"

namespace zrt::test {

struct PixelCount {
  int dark = 0;   // every channel below 60: text strokes
  int light = 0;  // every channel above 170: background
  int total = 0;
};

class XDisplay {
 public:
  static bool Available() { return access(kServer, X_OK) == 0; }

  // The server picks a free display number itself and writes it to its standard output
  // (-displayfd), so tests running side by side never share a display.
  XDisplay() {
    server_ = std::make_unique<ChildProcess>(
        kServer, std::map<std::string, std::string>{},
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp"});
    if (!server_->WaitForOutput("\n", std::chrono::seconds(30))) return;
    name_ = ":" + server_->Output().substr(0, server_->Output().find('\n'));
    display_ = XOpenDisplay(name_.c_str());
  }

  ~XDisplay() {
    if (display_) XCloseDisplay(display_);
  }

  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Open() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }  // the value for DISPLAY

  // The viewable top-level window with this title (other than `other`, and of this WM_CLASS
  // class when one is given), waiting for it; 0 when none appeared within the limit.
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
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return attributes.width;
  }

 private:
  static constexpr const char* kServer = "/usr/bin/Xvfb";

  bool HasClass(Window window, const std::string& windowClass) {
    if (windowClass.empty()) return true;
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return false;
    const bool matches = hint.res_class && windowClass == hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return matches;
  }

  Window FindWindow(const std::string& title, Window other, const std::string& windowClass) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes{};
      if (children[i] != other && XFetchName(display_, children[i], &name) && name &&
          title == name && XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable && HasClass(children[i], windowClass)) {
        found = children[i];
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

  PixelCount CountPixels(Window window) {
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

  std::string name_;
  std::unique_ptr<ChildProcess> server_;
  Display* display_ = nullptr;
};

}  // namespace zrt::test
