// The display toolkit module (zrt_display.so): FLTK on the X display, for the display back end
// of platform_ui (display_toolkit.h). Only a process that opens a display loads it.
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ansi_text.h"
#include "display_toolkit.h"
#include "manager_hints.h"

namespace zrt::ui {
namespace {

WPARAM VirtualKeyOf(int key) {
  switch (key) {
    case FL_Escape: return VK_ESCAPE;
    case FL_Enter:
    case FL_KP_Enter: return VK_RETURN;
    case FL_Tab: return VK_TAB;
    case ' ': return VK_SPACE;
    case FL_Left: return VK_LEFT;
    case FL_Right: return VK_RIGHT;
    case FL_Up: return VK_UP;
    case FL_Down: return VK_DOWN;
    case FL_Page_Up: return VK_PRIOR;
    case FL_Page_Down: return VK_NEXT;
    case FL_Home: return VK_HOME;
    case FL_End: return VK_END;
    case FL_Insert: return VK_INSERT;
    default:
      if (key >= 'a' && key <= 'z') return static_cast<WPARAM>(key - 'a' + 'A');
      if (key >= '0' && key <= '9') return static_cast<WPARAM>(key);
      return 0;
  }
}

// A shown window is exposed once the X server has mapped it: at once without a window
// manager, after the manager's own steps with one. Waiting longer than this means that it
// stays hidden for now (another desktop, covered); it is then painted when it is exposed.
const std::chrono::milliseconds kExposeWait{2000};

// Looks through the events that the connection has brought without taking any, so the
// toolkit still handles each: whether an Expose of the window is among them.
struct ExposeSearch {
  Window window;
  bool found;

  static Bool Look(Display*, XEvent* event, XPointer search) {
    auto* self = reinterpret_cast<ExposeSearch*>(search);
    if (event->type == Expose && event->xexpose.window == self->window) self->found = true;
    return False;
  }
};

// Waits, for at most kExposeWait, until the server has sent the window's first Expose.
void WaitForExpose(Window window) {
  XSync(fl_display, False);
  const auto end = std::chrono::steady_clock::now() + kExposeWait;
  for (;;) {
    ExposeSearch search{window, false};
    XEvent unused;
    XCheckIfEvent(fl_display, &unused, &ExposeSearch::Look, reinterpret_cast<XPointer>(&search));
    if (search.found) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd connection{ConnectionNumber(fl_display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

void SetAtomProperty(Window window, const char* name, const char* value) {
  Atom atom = XInternAtom(fl_display, value, False);
  XChangeProperty(fl_display, window, XInternAtom(fl_display, name, False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&atom), 1);
}

// The X window behind a shown top-level window. It covers the window's client area, draws by
// painting the window tree and hands input on as window messages.
class Surface : public Fl_Double_Window, public NativeSurface {
 public:
  Surface(HWND window, const WindowRecord& record, const RECT& client,
          const DisplayCallbacks& core)
      : Fl_Double_Window(client.left, client.top, std::max(1L, client.right - client.left),
                         std::max(1L, client.bottom - client.top)),
        window_(window),
        owner_(record.owner),
        hints_(ManagerHintsFor(record.style, record.owner != nullptr)),
        windowClass_(record.className),
        core_(core) {
    end();
    if (!(record.style & WS_CAPTION)) border(0);
    SetTitle(record.text);
    xclass(windowClass_.c_str());  // WM_CLASS: the window class's name
    callback(&Surface::OnClose, this);
  }

  void SetBounds(const RECT& r) override {
    resize(r.left, r.top, std::max(1L, r.right - r.left), std::max(1L, r.bottom - r.top));
    if (shown()) TellWindowManager();  // the toolkit's resize rewrites the size hints
  }
  void SetTitle(const std::string& title) override { copy_label(Utf8FromAnsi(title).c_str()); }
  // Shown, the window is on the screen before this returns, as a window that the system
  // shows: the next retrieval of messages then paints it (the toolkit draws a window only once
  // the server has exposed it, and one poll comes too soon for the server to do so).
  void Show(bool visible) override {
    if (!visible) {
      hide();
      return;
    }
    if (shown()) {
      show();
      return;
    }
    // The toolkit maps the window it creates at once; the window manager, held off by the
    // grab, reads the hints when the window is already complete.
    XGrabServer(fl_display);
    show();
    TellWindowManager();
    XUngrabServer(fl_display);
    WaitForExpose(fl_xid(this));
  }
  // Raised, the window also takes the keyboard, as an activated window does: without a window
  // manager nothing else moves the X input focus from the window that had it before.
  void Raise() override {
    if (!shown()) return;
    show();  // FLTK raises a window that is shown again
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(fl_display, fl_xid(this), &attributes) &&
        attributes.map_state == IsViewable) {
      XSetInputFocus(fl_display, fl_xid(this), RevertToParent, CurrentTime);
      XSync(fl_display, False);  // the keys typed from now on are the window's
    }
  }
  void Invalidate(const RECT*) override { redraw(); }
  void Flush() override { Fl::flush(); }

  void draw() override {
    // The back buffer is drawn whole, so every paint covers the full client area.
    core_.paintWindowTree(window_, RECT{0, 0, w(), h()});
  }

  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        core_.deliverMouse(window_, WM_LBUTTONDOWN, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_RELEASE:
        core_.deliverMouse(window_, WM_LBUTTONUP, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_MOVE:
      case FL_DRAG:
        core_.deliverMouse(window_, WM_MOUSEMOVE, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_MOUSEWHEEL:
        core_.deliverWheel(-Fl::event_dy(), Fl::event_x_root(), Fl::event_y_root());
        return 1;
      case FL_KEYDOWN:
      case FL_SHORTCUT: {
        const WPARAM key = VirtualKeyOf(Fl::event_key());
        const char* text = Fl::event_text();
        const char character = text && text[0] && !text[1] ? text[0] : 0;
        if (!key && !character) return 0;
        core_.deliverKey(window_, WM_KEYDOWN, key, character, (Fl::event_state() & FL_SHIFT) != 0,
                         (Fl::event_state() & FL_CTRL) != 0);
        return 1;
      }
      case FL_ENTER:  // the pointer came in: the window under it sets the cursor
        core_.deliverMouse(window_, WM_MOUSEMOVE, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_FOCUS:
      case FL_UNFOCUS:
      case FL_LEAVE:
        return 1;
      default:
        return Fl_Double_Window::handle(event);
    }
  }

 private:
  static void OnClose(Fl_Widget*, void* self) {
    // Escape comes as a key (handled above); what reaches the callback is the close box.
    Surface* surface = static_cast<Surface*>(self);
    surface->core_.deliverClose(surface->window_);
  }

  void TellWindowManager() {
    const Window self = fl_xid(this);
    if (const Window owner = OwnerWindow()) XSetTransientForHint(fl_display, self, owner);
    SetAtomProperty(self, "_NET_WM_WINDOW_TYPE",
                    hints_.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, self, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints_.motif), 5);
    XSizeHints size{};
    long supplied = 0;
    XGetWMNormalHints(fl_display, self, &size, &supplied);
    size.flags |= PWinGravity;
    size.win_gravity = StaticGravity;
    XSetWMNormalHints(fl_display, self, &size);
  }

  // The X window of the owner, when it has one on the screen.
  Window OwnerWindow() const {
    auto* surface = owner_ ? dynamic_cast<Surface*>(core_.surfaceOf(owner_)) : nullptr;
    return surface && surface->shown() ? fl_xid(surface) : 0;
  }

  HWND window_;
  HWND owner_;
  ManagerHints hints_;
  std::string windowClass_;  // kept for xclass, which holds the pointer
  const DisplayCallbacks& core_;
};


// FLTK font slots of our own: DejaVu Sans and DejaVu Sans Mono, each plain, bold, italic and
// bold italic (Xft's name prefixes ' ', 'B', 'I', 'P').
const Fl_Font kFirstSlot = FL_FREE_FONT + 8;
const char* const kFaceNames[] = {" DejaVu Sans",      "BDejaVu Sans",      "IDejaVu Sans",
                                  "PDejaVu Sans",      " DejaVu Sans Mono", "BDejaVu Sans Mono",
                                  "IDejaVu Sans Mono", "PDejaVu Sans Mono"};

Fl_Font Slot(int face) { return static_cast<Fl_Font>(kFirstSlot + (face & 7)); }

void SetColour(COLORREF colour) { fl_color(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF ReadPixel(unsigned long drawable, int x, int y) {
  XSync(fl_display, False);
  XImage* image = XGetImage(fl_display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return CLR_INVALID;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const Visual* visual = fl_visual->visual;
  auto channel = [value](unsigned long mask) -> BYTE {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<BYTE>(((value & mask) >> shift) * 255 / max);
  };
  return RGB(channel(visual->red_mask), channel(visual->green_mask), channel(visual->blue_mask));
}


int wakePipe[2] = {-1, -1};

void DrainWakePipe(int fd, void*) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

void IgnoreWarning(const char*, ...) {}

class FltkToolkit : public DisplayToolkit {
 public:
  explicit FltkToolkit(const DisplayCallbacks& core) : core_(core) {
    Fl::set_font(FL_HELVETICA, " DejaVu Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BDejaVu Sans");
    for (int i = 0; i < 8; ++i) Fl::set_font(Slot(i), kFaceNames[i]);
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) Fl::add_fd(wakePipe[0], FL_READ, DrainWakePipe);
  }

  // The flush sends the drawing to the server whatever order of handling and drawing this
  // toolkit's version keeps in its poll, so that a window shown before one pump is on the
  // screen after it.
  void Poll() override {
    Fl::check();
    Fl::flush();
  }
  void Wait(double seconds) override { Fl::wait(seconds); }
  void Wake() override {
    if (wakePipe[1] >= 0) {
      const char byte = 1;
      (void)!write(wakePipe[1], &byte, 1);
    }
  }
  SIZE ScreenSize() override { return SIZE{Fl::w(), Fl::h()}; }
  std::unique_ptr<NativeSurface> CreateSurface(HWND window, const WindowRecord& record,
                                               const RECT& client) override {
    return std::make_unique<Surface>(window, record, client, core_);
  }
  void CopyToClipboard(const std::string& utf8) override {
    Fl::copy(utf8.c_str(), static_cast<int>(utf8.size()), 1);  // 1: CLIPBOARD, not PRIMARY
  }

  // No conversion from the bitmap's pixels to the server's pixmap where none is needed: the
  // pixels go to Xlib as they are, 32-bit 0x00RRGGBB words, the layout of a 24-bit true-colour
  // visual with 32 bits a pixel; other visuals go through the toolkit's image drawing.
  unsigned long CreatePixmap(int width, int height, const uint32_t* pixels, size_t count) override {
    const Fl_Offscreen pixmap = fl_create_offscreen(width, height);
    const size_t total = static_cast<size_t>(width) * height;
    const Visual* visual = fl_visual->visual;
    if (count >= total && fl_visual->depth >= 24 && visual->red_mask == 0xFF0000 &&
        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
      XImage* image = XCreateImage(fl_display, fl_visual->visual, fl_visual->depth, ZPixmap, 0,
                                   reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width,
                                   height, 32, width * 4);
      if (image && image->bits_per_pixel != 32) {  // a server that packs 24-bit pixels
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
      }
      if (image) {
        image->byte_order = LSBFirst;  // the words are this machine's: x86 is little-endian
        XPutImage(fl_display, pixmap, fl_gc ? fl_gc : DefaultGC(fl_display, fl_screen), image, 0,
                  0, 0, 0, width, height);
        image->data = nullptr;  // the pixels stay the bitmap's
        XDestroyImage(image);
        return pixmap;
      }
    }
    std::vector<unsigned char> rgb(total * 3, 0);
    for (size_t i = 0; i < count && i < total; ++i) {
      rgb[i * 3] = static_cast<unsigned char>(pixels[i] >> 16);
      rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
      rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    fl_begin_offscreen(pixmap);
    fl_draw_image(rgb.data(), 0, 0, width, height, 3);
    fl_end_offscreen();
    return pixmap;
  }
  void FreePixmap(unsigned long pixmap) override { fl_delete_offscreen(pixmap); }
  void DrawInto(unsigned long pixmap, const std::function<void()>& draw) override {
    fl_begin_offscreen(pixmap);
    draw();
    fl_end_offscreen();
  }
  void PushClip(int x, int y, int width, int height) override {
    fl_push_clip(x, y, std::max(0, width), std::max(0, height));
  }
  void PopClip() override { fl_pop_clip(); }
  void FillRect(int x, int y, int width, int height, COLORREF colour) override {
    SetColour(colour);
    fl_rectf(x, y, width, height);
  }
  void CopyPixmap(unsigned long source, int sourceX, int sourceY, int width, int height, int x,
                  int y) override {
    fl_copy_offscreen(x, y, width, height, source, sourceX, sourceY);
  }
  void DrawString(const std::string& utf8, int x, int y, COLORREF colour, int angle,
                  bool underline, int face, int size) override {
    fl_font(Slot(face), size);
    SetColour(colour);
    if (angle % 360 != 0) {
      fl_draw(angle, utf8.c_str(), x, y);
      return;
    }
    fl_draw(utf8.c_str(), x, y);
    if (underline) fl_line(x, y + 1, x + static_cast<int>(fl_width(utf8.c_str())) - 1, y + 1);
  }
  void Metrics(int face, int size, int* height, int* ascent, int* averageWidth) override {
    fl_font(Slot(face), size);
    static const char kSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    *height = fl_height();
    *ascent = fl_height() - fl_descent();
    *averageWidth = std::max(1, static_cast<int>(std::lround(fl_width(kSample) / 52.0)));
  }
  int TextWidth(const std::string& utf8, int face, int size) override {
    fl_font(Slot(face), size);
    return static_cast<int>(std::lround(fl_width(utf8.c_str())));
  }
  COLORREF ScreenPixel(int x, int y) override {
    return ReadPixel(RootWindow(fl_display, fl_screen), x, y);
  }
  COLORREF PixmapPixel(unsigned long pixmap, int x, int y) override {
    return ReadPixel(pixmap, x, y);
  }
  void ShowCursorShape(int systemCursorId) override {
    Fl_Cursor shape = FL_CURSOR_DEFAULT;
    switch (systemCursorId) {
      case 32513: shape = FL_CURSOR_INSERT; break;
      case 32514: shape = FL_CURSOR_WAIT; break;
      case 32515: shape = FL_CURSOR_CROSS; break;
      case 32649: shape = FL_CURSOR_HAND; break;
      default: shape = FL_CURSOR_ARROW; break;
    }
    fl_cursor(shape);
  }

 private:
  const DisplayCallbacks core_;
};

}  // namespace
}  // namespace zrt::ui

// No input method. The programs take no composed text: their windows hold buttons, check boxes
// and read-only text, and keys reach them as the key and its plain character, which the
// toolkit reads without an input method just the same. Opening one (the toolkit does so as it
// opens the display) makes Xlib parse the locale's Compose tables, a third of the time to the
// first picture on the screen. This module comes before libX11 in the toolkit's symbol search
// (it is the object that was loaded, libX11 one of its dependencies), so the toolkit's call
// lands here and finds no input method, as on a server without one.
extern "C" __attribute__((visibility("default"))) XIM XOpenIM(Display*, struct _XrmHashBucketRec*,
                                                              char*, char*) {
  return nullptr;
}

namespace zrt::ui {
namespace {

// The atoms that the toolkit (as it opens the display and shows a window), Xlib (as it names a
// window's locale) and this module intern, each with one XInternAtom and so one round trip to
// the server. Xlib keeps the atoms it has interned and answers those calls from what it keeps,
// so all of them are asked for at once, in one round trip, before the toolkit asks. A name
// missing here costs its round trip again; the atoms are the same either way.
const char* const kAtomsInternedOneByOne[] = {
    "WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "TARGETS", "CLIPBOARD", "TIMESTAMP",
    "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP", "XdndAware", "XdndSelection", "XdndEnter",
    "XdndTypeList", "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndActionCopy",
    "XdndFinished", "text/uri-list", "text/plain;charset=UTF-8", "text/plain;charset=utf-8",
    "text/plain", "TEXT", "COMPOUND_TEXT", "UTF8_STRING", "image/bmp", "image/png", "INCR",
    "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS", "_NET_WORKAREA",
    "_NET_WM_ICON", "_NET_ACTIVE_WINDOW", "WM_LOCALE_NAME", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"};

void InternAtomsAtOnce(Display* display) {
  constexpr int count = sizeof kAtomsInternedOneByOne / sizeof kAtomsInternedOneByOne[0];
  Atom atoms[count];
  XInternAtoms(display, const_cast<char**>(kAtomsInternedOneByOne), count, False, atoms);
}

}  // namespace
}  // namespace zrt::ui

extern "C" __attribute__((visibility("default"))) zrt::ui::DisplayToolkit* ZrtOpenDisplayToolkit(
    const zrt::ui::DisplayCallbacks* callbacks) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  zrt::ui::InternAtomsAtOnce(display);
  // The toolkit warns once that it found no input method (above): nothing for the player.
  void (*warning)(const char*, ...) = Fl::warning;
  Fl::warning = zrt::ui::IgnoreWarning;
  fl_open_display(display);
  Fl::warning = warning;
  static zrt::ui::FltkToolkit toolkit(*callbacks);  // lives as long as the process
  return &toolkit;
}
