// ui_core.h: the inside of platform_ui's core, for the rest of platform_ui (GDI, dialogs,
// controls). Launcher code never includes this; it sees win32.h and framework.h only.
//
// The pieces:
//   - the back end, chosen once per process: a real X display through FLTK, the unattended
//     back end (ZRT_UI_SCRIPT set), or none (no display, no script);
//   - window records: one WindowRecord per HWND, all on the main thread;
//   - native surfaces: the FLTK window behind a shown top-level window, and the paint hook
//     through which WM_PAINT reaches a window while FLTK draws;
//   - modal loops and cross-thread calls: how the main thread waits for a box or a dialog
//     while every message still passes the application's PreTranslateMessage;
//   - the programs' Windows-1252 text against the toolkit's UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win32.h"

namespace zrt::ui {

// ---------------------------------------------------------------------------------------------
// Back end.

enum class Backend {
  Display,     // FLTK on the X display named by $DISPLAY
  Unattended,  // ZRT_UI_SCRIPT is set: nothing on screen, answers from the script
  NoDisplay,   // neither: boxes are written to standard error and answered as unscripted
};

// Decided on the first call (ZRT_UI_SCRIPT wins over a display) and fixed for the process.
Backend ActiveBackend();

// The text that a program without a display and without a script prints before it ends.
const char* NoDisplayMessage();

// True on the process's first thread, where every window lives.
bool IsMainThread();

// The screen: the display's size, else 1024 x 768.
SIZE ScreenSize();

// ---------------------------------------------------------------------------------------------
// Native surfaces (Display back end only). A top-level window (no WS_CHILD) gets one when it
// is first shown; children are drawn inside their top-level window's surface. The core
// creates, moves, titles, shows and destroys surfaces as the window record changes; the
// drawing code only asks for repaints.

class NativeSurface {
 public:
  virtual ~NativeSurface() = default;
  virtual void SetBounds(const RECT& screenRect) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void Show(bool visible) = 0;
  virtual void Raise() = 0;
  // Marks the area (client coordinates of the top-level window; null: all) for repainting;
  // the repaint happens in the main thread's next message retrieval, or at once with Flush.
  virtual void Invalidate(const RECT* clientRect) = 0;
  virtual void Flush() = 0;
};

// While a surface draws, the core sends WM_ERASEBKGND (wParam 0: the drawing code makes its
// own device context) and WM_PAINT to the top-level window, then to each visible child in
// creation order, depth first. During each of these sends CurrentPaintTarget names the window
// being painted, where its client area lies in the surface and the area to paint; BeginPaint
// and the window DCs draw through it with FLTK's drawing calls. Null outside painting.
struct PaintTarget {
  HWND window;
  int originX;   // the window's client origin in surface pixels
  int originY;
  RECT update;   // the area to paint, in the window's client coordinates
};
const PaintTarget* CurrentPaintTarget();

// ---------------------------------------------------------------------------------------------
// Window records. Main thread only (IsMainThread); a record exists from CreateWindowExA until
// the end of DestroyWindow.

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};          // window rectangle: parent's client coordinates, screen for top-level
  HWND parent = nullptr;  // null for top-level windows (their parent is the desktop)
  HWND owner = nullptr;   // a top-level window's owner: the top-level window of its hwndParent
  int id = 0;           // child id (GWL_ID)
  WNDPROC proc = nullptr;
  LONG userData = 0;
  HCURSOR cursor = nullptr;       // the class cursor
  HBRUSH background = nullptr;    // the class background brush
  std::vector<HWND> children;     // in creation order
  NativeSurface* surface = nullptr;  // owned by the record (Display back end, top-level)
  void* extra = nullptr;          // free for the window class's code (dialogs, controls)
  std::vector<unsigned char> extraBytes;  // the class's cbWndExtra: GetWindowLongA's indexes >= 0
  bool destroying = false;        // DestroyWindow is under way
};

WindowRecord* FindWindowRecord(HWND window);  // null for null, destroyed or desktop handles
HWND TopLevelOf(HWND window);                 // the window itself when it has no parent
// The window's client origin relative to its top-level window's client origin.
POINT OriginInTopLevel(HWND window);
// Repaints the window (and its children) through its top-level window's surface, if any.
void InvalidateWindow(HWND window, const RECT* clientRect);

// Window classes registered by other parts of platform_ui ("BUTTON", "EDIT", "STATIC",
// dialogs) use RegisterClassA as programs do.

// ---------------------------------------------------------------------------------------------
// Modal loops and the main thread.

// Wakes the main thread's wait for messages (WaitMessage) without posting one, so that a loop
// there sees what another thread changed.
void WakeMainThread();

// Runs work on the main thread: at once when called there, else in the main thread's next
// message retrieval (its run loop or any modal loop) while the caller waits.
void RunOnMainThread(const std::function<void()>& work);


}  // namespace zrt::ui
