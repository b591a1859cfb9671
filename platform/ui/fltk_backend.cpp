// The display back end: the choice of back end, FLTK on the X display, the surfaces behind
// top-level windows and the real message box.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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
    default:
      if (key >= 'a' && key <= 'z') return static_cast<WPARAM>(key - 'a' + 'A');
      if (key >= '0' && key <= '9') return static_cast<WPARAM>(key);
      return 0;
  }
}

// The X window behind a shown top-level window. It draws by painting the window tree and
// hands input on as window messages.
class Surface : public Fl_Double_Window, public NativeSurface {
 public:
  Surface(HWND window, const WindowRecord& record)
      : Fl_Double_Window(record.rect.left, record.rect.top,
                         std::max(1L, record.rect.right - record.rect.left),
                         std::max(1L, record.rect.bottom - record.rect.top)),
        window_(window) {
    end();
    if (!(record.style & WS_CAPTION)) border(0);
    SetTitle(record.text);
    callback(&Surface::OnClose, this);
  }

  void SetBounds(const RECT& r) override {
    resize(r.left, r.top, std::max(1L, r.right - r.left), std::max(1L, r.bottom - r.top));
  }
  void SetTitle(const std::string& title) override { copy_label(Utf8FromAnsi(title).c_str()); }
  void Show(bool visible) override {
    if (visible) {
      show();
    } else {
      hide();
    }
  }
  void Raise() override {
    if (shown()) show();  // FLTK raises a window that is shown again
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
        DeliverKey(window_, WM_KEYDOWN, key, character, (Fl::event_state() & FL_SHIFT) != 0);
        return 1;
      }
      case FL_FOCUS:
      case FL_UNFOCUS:
      case FL_ENTER:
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

  HWND window_;
};

// The message box's text: drawn without FLTK's '@' symbols, wrapped at the box's width.
class BoxText : public Fl_Widget {
 public:
  BoxText(int x, int y, int w, int h, const std::string& text)
      : Fl_Widget(x, y, w, h), text_(text) {}

  void draw() override {
    fl_font(FL_HELVETICA, kFontSize);
    fl_color(FL_BLACK);
    fl_draw(text_.c_str(), x(), y(), w(), h(),
            static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_INSIDE),
            nullptr, 0);
  }

  static const int kFontSize = 14;

 private:
  std::string text_;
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

void DisplayPoll() { Fl::check(); }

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
  return std::make_unique<Surface>(window, *record);
}

namespace {

// A modal box window: the text above its buttons, the answer set by the button pressed.
class BoxWindow : public Fl_Double_Window {
 public:
  static const int kMargin = 16, kButtonWidth = 90, kButtonHeight = 28, kGap = 10;

  BoxWindow(const BoxRequest& request, int textWidth, int textHeight)
      : Fl_Double_Window(0, 0, textWidth + 2 * kMargin, textHeight + 3 * kMargin + kButtonHeight),
        yes_{this, IDYES}, no_{this, IDNO}, ok_{this, IDOK} {
    position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    copy_label(Utf8FromAnsi(request.caption).c_str());
    xclass("ZrtMessageBox");  // WM_CLASS: lets window managers and tests tell boxes apart
    new BoxText(kMargin, kMargin, textWidth, textHeight, Utf8FromAnsi(request.text));
    const int y = h() - kMargin - kButtonHeight;
    if (request.yesNo) {
      AddButton(new Fl_Return_Button(w() - kMargin - 2 * kButtonWidth - kGap, y, kButtonWidth,
                                     kButtonHeight, "Yes"), &yes_);
      AddButton(new Fl_Button(w() - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight, "No"),
                &no_);
      // A Yes/No box has no close answer, as on Windows: the close box and Escape do nothing.
      callback([](Fl_Widget*, void*) {});
    } else {
      AddButton(new Fl_Return_Button((w() - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight,
                                     "OK"), &ok_);
      callback(&BoxWindow::Pick, &ok_);  // the close box and Escape answer OK
    }
    end();
    set_modal();
  }

  int answer = 0;

 private:
  struct Choice {
    BoxWindow* box;
    int button;
  };

  static void Pick(Fl_Widget*, void* data) {
    auto* choice = static_cast<Choice*>(data);
    choice->box->answer = choice->button;
  }

  void AddButton(Fl_Button* button, Choice* choice) { button->callback(&BoxWindow::Pick, choice); }

  Choice yes_, no_, ok_;
};

}  // namespace

BoxAnswer ShowDisplayBox(const BoxRequest& request) {
  // The text wraps at 420 pixels; the box is never narrower than its two buttons.
  fl_font(FL_HELVETICA, BoxText::kFontSize);
  int textWidth = 420, textHeight = 0;
  fl_measure(Utf8FromAnsi(request.text).c_str(), textWidth, textHeight, 0);
  textWidth = std::max(textWidth, 2 * BoxWindow::kButtonWidth + BoxWindow::kGap);

  BoxWindow box(request, textWidth, textHeight);
  box.show();
  RunModalLoop([&box] { return box.answer != 0; });
  box.hide();
  if (box.answer == 0) return BoxAnswer{request.yesNo ? IDNO : IDOK, false};  // ended by WM_QUIT
  return BoxAnswer{box.answer, false};
}

}  // namespace zrt::ui
