// The display back end: the choice of back end, FLTK on the X display and the surfaces behind
// top-level windows.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "ansi_text.h"
#include "manager_hints.h"
#include "message_box.h"
#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

int wakePipe[2] = {-1, -1};

void DrainWakePipe(int fd, void*) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

bool OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  Fl::set_font(FL_HELVETICA, " DejaVu Sans");
  Fl::set_font(FL_HELVETICA_BOLD, "BDejaVu Sans");
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    Fl::add_fd(wakePipe[0], FL_READ, DrainWakePipe);
  }
  return true;
}

Backend Decide() {
  const char* script = std::getenv("ZRT_UI_SCRIPT");
  if (script && *script) return Backend::Unattended;
  return OpenDisplay() ? Backend::Display : Backend::NoDisplay;
}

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
  Surface(HWND window, const WindowRecord& record, const RECT& client)
      : Fl_Double_Window(client.left, client.top, std::max(1L, client.right - client.left),
                         std::max(1L, client.bottom - client.top)),
        window_(window),
        owner_(record.owner),
        hints_(ManagerHintsFor(record.style, record.owner != nullptr)),
        windowClass_(record.className) {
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
    const bool mapping = !shown();
    if (!mapping) {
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
    PaintWindowTree(window_, RECT{0, 0, w(), h()});
  }

  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        DeliverMouse(window_, WM_LBUTTONDOWN, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_RELEASE:
        DeliverMouse(window_, WM_LBUTTONUP, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_MOVE:
      case FL_DRAG:
        DeliverMouse(window_, WM_MOUSEMOVE, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_MOUSEWHEEL:
        // The wheel goes to the focus window, 120 a notch, positive away from the user.
        if (HWND focus = GetFocus()) {
          PostMessageA(focus, WM_MOUSEWHEEL,
                       MAKEWPARAM(0, static_cast<short>(-Fl::event_dy() * 120)),
                       MAKELPARAM(Fl::event_x_root(), Fl::event_y_root()));
        }
        return 1;
      case FL_KEYDOWN:
      case FL_SHORTCUT: {
        const WPARAM key = VirtualKeyOf(Fl::event_key());
        const char* text = Fl::event_text();
        const char character = text && text[0] && !text[1] ? text[0] : 0;
        if (!key && !character) return 0;
        DeliverKey(window_, WM_KEYDOWN, key, character, (Fl::event_state() & FL_SHIFT) != 0,
                   (Fl::event_state() & FL_CTRL) != 0);
        return 1;
      }
      case FL_ENTER:  // the pointer came in: the window under it sets the cursor
        DeliverMouse(window_, WM_MOUSEMOVE, Fl::event_x(), Fl::event_y());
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
    DeliverClose(static_cast<Surface*>(self)->window_);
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
    const WindowRecord* owner = FindWindowRecord(owner_);
    auto* surface = owner ? dynamic_cast<Surface*>(owner->surface) : nullptr;
    return surface && surface->shown() ? fl_xid(surface) : 0;
  }

  HWND window_;
  HWND owner_;
  ManagerHints hints_;
  std::string windowClass_;  // kept for xclass, which holds the pointer
};

}  // namespace

Backend ActiveBackend() {
  static const Backend backend = Decide();
  return backend;
}

const char* NoDisplayMessage() {
  return "There is no display: DISPLAY is not set, or its X server cannot be reached.\n"
         "To run in this terminal instead, start the program with ZRT_UI_SCRIPT=- in its\n"
         "environment: every message box and dialog is then printed here and answered by\n"
         "typing OK, YES or NO (dialogs: click <control id>, escape or close).\n";
}

bool DisplayActive() { return ActiveBackend() == Backend::Display; }

// Handles waiting X events and draws what they and the program damaged. The flush sends the
// drawing to the server whatever order of handling and drawing this toolkit's version keeps
// in its poll, so that a window shown before one pump is on the screen after it.
void DisplayPoll() {
  Fl::check();
  Fl::flush();
}

void DisplayWait(double seconds) { Fl::wait(seconds); }

void DisplayWake() {
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    (void)!write(wakePipe[1], &byte, 1);
  }
}

SIZE DisplayScreenSize() { return SIZE{Fl::w(), Fl::h()}; }

std::unique_ptr<NativeSurface> CreateSurface(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return nullptr;
  return std::make_unique<Surface>(window, *record, ClientAreaOf(*record));
}

}  // namespace zrt::ui
