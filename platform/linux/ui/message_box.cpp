// Linux layer, in place of the system (win32_user.h).
// Message boxes: always shown by the main thread, on the display or, without one, on the
// terminal.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "controls.h"
#include "dialog_font.h"
#include "message_box.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

// The box as the terminal shows it when there is no display.
void TerminalShow(const std::string& text) {
  const std::string shown = Utf8FromAnsi(text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

// --- the box on the display ---------------------------------------------------------------
//
// A modal window of the layer's own, made as the system makes a message box: the icon of the
// box's type at the top left, the text beside it, wrapped as the system's boxes wrap theirs,
// and a row of push buttons centred below, the first button the default one and the focus.
// It is drawn with the dialogs' font (8-point MS Shell Dlg) and their BUTTON controls, so a box
// looks like the dialog it stands beside; its window has the platform's frame and caption
// around that client area.

const int kMargin = 12;                    // around the icon and the text; below the buttons
const int kIconToText = 12;
const int kTextToButtons = 14;
// The system's boxes wrap a text at a fixed width, well under the screen's (Wine's between 305
// and 320 pixels, measured; Windows documents none): a long sentence makes a few lines.
const int kWrapWidth = 312;
const DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
const DWORD kBoxExStyle = WS_EX_DLGMODALFRAME;
const int kButtonWidth = 75, kButtonHeight = 23;  // 50 x 14 dialog units
const int kButtonGap = 6;
const int kNarrowest = 200;  // a box with a short text still fits its title bar's caption
const UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
// Input message ranges: a modal box takes the user's input from every other window.
const UINT kKeyFirst = 0x0100, kKeyLast = 0x0109, kMouseFirst = 0x0200, kMouseLast = 0x020E;

struct BoxButton {
  int id;
  const char* label;
};

// The buttons' texts as the system's: Y and N are the Yes/No box's mnemonics.
std::vector<BoxButton> ButtonsOf(const BoxRequest& box) {
  if (box.yesNo) return {{IDYES, "&Yes"}, {IDNO, "&No"}};
  return {{IDOK, "OK"}};
}

struct BoxLayout {
  SIZE size{};  // the client area
  POINT icon{};
  RECT text{};
  std::vector<RECT> buttons;
};

// The text's extent in the font when wrapped at `width` pixels.
RECT MeasureText(const std::string& text, HFONT font, int width) {
  RECT extent{0, 0, width, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return extent;
  HGDIOBJ previous = SelectObject(dc, font);
  DrawTextA(dc, text.c_str(), -1, &extent, kTextFormat | DT_CALCRECT);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return extent;
}

SIZE WindowSizeOf(SIZE client) {
  RECT rect{0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&rect, kBoxStyle, FALSE, kBoxExStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Sized to the icon and the wrapped text within the screen: a text taller than the screen
// leaves is cut at the bottom. A text shorter than the icon is centred beside it.
BoxLayout LayOutBox(const BoxRequest& box, HFONT font) {
  const SIZE screen = ScreenSize();
  const int count = static_cast<int>(ButtonsOf(box).size());
  const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
  const int iconSize = box.icon ? GetSystemMetrics(SM_CXICON) : 0;
  const int textLeft = kMargin + (box.icon ? iconSize + kIconToText : 0);
  const RECT extent = MeasureText(box.text, font, kWrapWidth);
  const SIZE frame = WindowSizeOf(SIZE{0, 0});
  const int chrome = 2 * kMargin + kTextToButtons + kButtonHeight + frame.cy;
  const int textHeight =
      std::clamp(static_cast<int>(extent.bottom - extent.top), 0,
                 std::max(0, static_cast<int>(screen.cy) - chrome));
  const int textWidth = std::min(static_cast<int>(extent.right - extent.left), kWrapWidth);
  const int contentHeight = std::max(textHeight, iconSize);

  BoxLayout layout;
  layout.size.cx = std::max({textLeft + textWidth + kMargin, rowWidth + 2 * kMargin, kNarrowest});
  layout.size.cy = contentHeight + chrome - frame.cy;
  layout.icon = POINT{kMargin, kMargin};
  const int textTop = kMargin + (contentHeight - textHeight) / 2;
  layout.text = RECT{textLeft, textTop, layout.size.cx - kMargin, textTop + textHeight};
  const int top = layout.size.cy - kMargin - kButtonHeight;
  for (int i = 0, left = (layout.size.cx - rowWidth) / 2; i < count; ++i) {
    layout.buttons.push_back(RECT{left, top, left + kButtonWidth, top + kButtonHeight});
    left += kButtonWidth + kButtonGap;
  }
  return layout;
}

// What the box's window procedure works on, given as its creation parameter.
struct BoxState {
  const BoxRequest* request;
  HFONT font;
  POINT icon;
  RECT text;
  int defaultId;
  int answer = 0;
};

BoxState* StateOfBox(HWND window) {
  return reinterpret_cast<BoxState*>(static_cast<LONG_PTR>(GetWindowLongA(window, GWL_USERDATA)));
}

void PaintBox(HWND window, const BoxState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ previous = SelectObject(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  RECT text = state.text;
  DrawTextA(dc, state.request->text.c_str(), -1, &text, kTextFormat);
  if (HICON icon = LoadIconA(nullptr, state.request->icon)) {
    DrawIcon(dc, state.icon.x, state.icon.y, icon);
  }
  SelectObject(dc, previous);
  EndPaint(window, &ps);
}

// Escape and the close box come as IDCANCEL: an OK box takes them as OK; a Yes/No box has no
// cancel answer and ignores them, as the system's boxes do.
LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxState* state = StateOfBox(window);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongA(window, GWL_USERDATA,
                     static_cast<LONG>(reinterpret_cast<LONG_PTR>(create->lpCreateParams)));
      return TRUE;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (state) PaintBox(window, *state);
      return 0;
    case DM_GETDEFID:
      return state ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
    case WM_CLOSE:
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case WM_COMMAND:
      if (!state || state->answer) return 0;
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDYES:
        case IDNO:
          state->answer = LOWORD(wParam);
          break;
        case IDCANCEL:
          if (!state->request->yesNo) state->answer = IDOK;
          break;
        default:
          break;
      }
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void EnsureBoxClass() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  EnsureControlClasses();
  WNDCLASSA info{};
  info.lpfnWndProc = BoxProc;
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  info.lpszClassName = kMessageBoxClass;
  RegisterClassA(&info);
}

// The box's window, destroyed with the object.
class BoxWindow {
 public:
  BoxWindow(BoxState& state, const BoxLayout& layout) {
    const SIZE screen = ScreenSize();
    const SIZE size = WindowSizeOf(layout.size);
    const HWND owner = IsWindow(state.request->owner) ? state.request->owner : nullptr;
    handle_ = CreateWindowExA(kBoxExStyle, kMessageBoxClass, state.request->caption.c_str(),
                              kBoxStyle, (screen.cx - size.cx) / 2, (screen.cy - size.cy) / 2,
                              size.cx, size.cy, owner, nullptr, nullptr, &state);
    if (!handle_) return;
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    const std::vector<BoxButton> buttons = ButtonsOf(*state.request);
    for (size_t i = 0; i < buttons.size(); ++i) {
      const RECT& r = layout.buttons[i];
      const DWORD type = buttons[i].id == state.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      HWND button = CreateWindowExA(
          0, "Button", buttons[i].label, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, r.left, r.top,
          r.right - r.left, r.bottom - r.top, handle_,
          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(buttons[i].id)), nullptr, nullptr);
      if (button) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }
  }
  ~BoxWindow() {
    if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  HWND handle_ = nullptr;
};

bool IsInput(UINT message) {
  return (message >= kKeyFirst && message <= kKeyLast) ||
         (message >= kMouseFirst && message <= kMouseLast);
}

// The box's modal loop: as every modal loop of the main thread, each message passes the
// thread's WH_MSGFILTER hooks first (the framework's calls the application's filter); the
// box's keys then go through the dialog keyboard (Return, Escape, Tab), and input meant for
// other windows is dropped while the box is up.
void RunBoxLoop(HWND box, const BoxState& state) {
  MSG msg{};
  while (!state.answer && IsWindow(box)) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      return;
    }
    if (IsInput(msg.message) && msg.hwnd && TopLevelOf(msg.hwnd) != box) continue;
    if (CallMsgFilterA(&msg, MSGF_DIALOGBOX) || IsDialogMessageA(box, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// When a box has gone, the window that had the focus before it is brought forward and has it
// again, as the system gives an owner back its activation and a dialog its focus control.
class FocusReturn {
 public:
  FocusReturn() : focus_(GetFocus()), topLevel_(focus_ ? TopLevelOf(focus_) : nullptr) {}
  ~FocusReturn() {
    if (topLevel_ && IsWindow(topLevel_)) SetForegroundWindow(topLevel_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;

 private:
  HWND focus_;
  HWND topLevel_;
};

}  // namespace

int ShowDisplayBox(const BoxRequest& request) {
  EnsureBoxClass();
  const FocusReturn focusReturn;  // destroyed after the box
  const int unanswered = request.yesNo ? IDNO : IDOK;
  DialogFont font;
  const BoxLayout layout = LayOutBox(request, font.Handle());
  BoxState state{&request, font.Handle(), layout.icon, layout.text, ButtonsOf(request).front().id};
  BoxWindow box(state, layout);
  if (!box.Handle()) return unanswered;
  SetFocus(GetDlgItem(box.Handle(), state.defaultId));
  ShowWindow(box.Handle(), SW_SHOW);
  SetForegroundWindow(box.Handle());
  RunBoxLoop(box.Handle(), state);
  return state.answer == 0 ? unanswered : state.answer;  // 0: ended by WM_QUIT
}

namespace {

int ShowOnMainThread(const BoxRequest& box) {
  switch (ActiveBackend()) {
    case Backend::Display:
      return ShowDisplayBox(box);
    case Backend::Unattended:  // nothing is shown: the framework answers from the script
      return box.yesNo ? IDNO : IDOK;
    case Backend::NoDisplay:
    default:
      TerminalShow(TerminalBoxForm(box.caption, box.text, box.yesNo) + "(No display: answered " +
                   (box.yesNo ? "NO" : "OK") + ".)\n");
      return box.yesNo ? IDNO : IDOK;
  }
}

}  // namespace

int ShowMessageBox(const BoxRequest& box) {
  int answer = IDOK;
  RunOnMainThread([&] { answer = ShowOnMainThread(box); });
  return answer;
}

}  // namespace zrt::ui

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  zrt::ui::BoxRequest box;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";  // the system's caption when none is given
  box.yesNo = (type & MB_TYPEMASK) == MB_YESNO;
  box.owner = owner;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.icon = IDI_HAND; break;
    case MB_ICONQUESTION: box.icon = IDI_QUESTION; break;
    case MB_ICONEXCLAMATION: box.icon = IDI_EXCLAMATION; break;
    case MB_ICONASTERISK: box.icon = IDI_ASTERISK; break;
    default: break;
  }
  return zrt::ui::ShowMessageBox(box);
}
