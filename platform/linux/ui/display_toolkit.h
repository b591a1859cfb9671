// The toolkit behind the display back end: FLTK on the X display, in a module of its own.
//
// FLTK, Xlib and the libraries they pull in are mapped and initialised only when a program
// opens a display: platform_ui links none of them. When the process has a display (DISPLAY
// set, no ZRT_UI_SCRIPT) the back end loads the module "zrt_display.so" with dlopen from the
// program's own folder (else by its name from the program's run path and the system's library
// folders, never the current directory) and asks it to open the display; a program without a
// display never loads it.
//
// The module knows no window record of its own: surfaces call back into the core through
// DisplayCallbacks, and every text crosses in UTF-8. All calls are made on the main thread,
// except Wake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui_core.h"

namespace zrt::ui {

// The core's side, called by the module's surfaces while they handle X events.
struct DisplayCallbacks {
  void (*paintWindowTree)(HWND topLevel, const RECT& update);
  void (*deliverMouse)(HWND topLevel, UINT message, int x, int y);
  void (*deliverKey)(HWND topLevel, UINT message, WPARAM virtualKey, char character, bool shift,
                     bool control);
  void (*deliverClose)(HWND topLevel);
  void (*deliverWheel)(int notches, int screenX, int screenY);  // notches away from the user
  NativeSurface* (*surfaceOf)(HWND window);  // the surface of a shown window, or null
};

class DisplayToolkit {
 public:
  virtual ~DisplayToolkit() = default;

  // Events.
  virtual void Poll() = 0;                  // handles waiting events and draws, never blocks
  virtual void Wait(double seconds) = 0;    // handles events for at most that long
  virtual void Wake() = 0;                  // from any thread: ends a Wait early
  virtual SIZE ScreenSize() = 0;
  // The X window covers the window's client area (client, in screen coordinates).
  virtual std::unique_ptr<NativeSurface> CreateSurface(HWND window, const WindowRecord& record,
                                                       const RECT& client) = 0;
  virtual void CopyToClipboard(const std::string& utf8) = 0;

  // Drawing (target pixels). Faces are 0 to 7: DejaVu Sans plain, bold, italic, bold italic,
  // then DejaVu Sans Mono in the same order.
  // A pixmap of the given 0xRRGGBB pixels, top row first (at most width x height of them).
  virtual unsigned long CreatePixmap(int width, int height, const uint32_t* pixels,
                                     size_t count) = 0;
  virtual void FreePixmap(unsigned long pixmap) = 0;
  // Runs draw with the pixmap as the drawing target.
  virtual void DrawInto(unsigned long pixmap, const std::function<void()>& draw) = 0;
  virtual void PushClip(int x, int y, int width, int height) = 0;
  virtual void PopClip() = 0;
  virtual void FillRect(int x, int y, int width, int height, COLORREF colour) = 0;
  virtual void CopyPixmap(unsigned long source, int sourceX, int sourceY, int width, int height,
                          int x, int y) = 0;
  virtual void DrawString(const std::string& utf8, int x, int y, COLORREF colour, int angle,
                          bool underline, int face, int size) = 0;
  virtual void Metrics(int face, int size, int* height, int* ascent, int* averageWidth) = 0;
  virtual int TextWidth(const std::string& utf8, int face, int size) = 0;
  virtual COLORREF ScreenPixel(int x, int y) = 0;
  virtual COLORREF PixmapPixel(unsigned long pixmap, int x, int y) = 0;
  virtual void ShowCursorShape(int systemCursorId) = 0;
};

// The module's one export: the toolkit on the display named by DISPLAY, or null when that
// display cannot be opened.
using OpenDisplayToolkitFunction = DisplayToolkit* (*)(const DisplayCallbacks* callbacks);
inline constexpr char kOpenDisplayToolkitName[] = "ZrtOpenDisplayToolkit";
inline constexpr char kDisplayModuleName[] = "zrt_display.so";

// The toolkit of the process's display back end; null without a display.
DisplayToolkit* Toolkit();

}  // namespace zrt::ui
