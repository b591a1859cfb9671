// BUTTON, EDIT and STATIC: the controls the dialogs use, drawn with the GDI subset, and the
// framework's CStatic, CButton and CEdit over them.
#include <algorithm>
#include <string>
#include <strings.h>

#include "controls.h"
#include "framework.h"
#include "gdi_display.h"
#include "gdi_text.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

// Width in pixels of the scroll bar strip at the right edge of an edit control. LayOutEdit takes
// it off the text width, PaintScrollBar draws in it and EditClick tests clicks against it, so all
// three have to use the same value.
const int kScrollBarWidth = 16;
const int kEditMargin = 3;
const COLORREF kFrameColour = 0x646464;

// State kept per control window and hung on its WindowRecord. The font is borrowed: WM_SETFONT
// stores the handle and nothing here deletes it, so whoever sent it must keep it alive as long as
// the control may paint.
struct ControlState {
  HFONT font = nullptr;
  int check = BST_UNCHECKED;
  bool pressed = false;
  // Counts laid-out lines, after wrapping, not lines of the source text. ScrollEdit keeps it
  // between 0 and MaxFirstLine.
  int firstLine = 0;  // edit: first visible line
};

// Creates the state on first use, so no creation message has to set it up. The window must still
// have a record, and WM_NCDESTROY in HandleCommon is where the state is freed; a call after that
// point would allocate a new one.
ControlState& StateOf(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record->extra) record->extra = new ControlState();
  return *static_cast<ControlState*>(record->extra);
}

// Draws a control into the client area of a DC prepared for it.
using Painter = void (*)(HWND window, HDC dc, RECT client, DWORD style);

// Runs paint with a DC that has the control's font, transparent text and its text colour.
void PaintControl(HWND window, Painter paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  // Without a font from WM_SETFONT the DC keeps its default one.
  if (HFONT font = StateOf(window).font) SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The style is read again at each paint, so a control that was enabled or disabled since the
  // last one gets the right text colour.
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  SetTextColor(dc, GetSysColor((style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  RECT client;
  GetClientRect(window, &client);
  paint(window, dc, client, style);
  EndPaint(window, &ps);
}

// Messages every control answers alike, painting with its painter; true when the message
// was one of them.
bool HandleCommon(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Painter paint,
                  LRESULT* result) {
  // The window procedures call this first and handle only what it leaves. When it returns true the
  // caller must return *result as it stands, since the message is finished, including any call to
  // DefWindowProcA.
  switch (message) {
    case WM_PAINT:
      PaintControl(window, paint);
      *result = 0;
      return true;
    case WM_SETFONT:
      StateOf(window).font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's redraw flag. DoModal passes FALSE because its
      // controls are not on the screen yet.
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(StateOf(window).font);
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // painting covers the whole control
      return true;
    case WM_NCDESTROY: {
      WindowRecord* record = FindWindowRecord(window);
      // Deleting a null pointer does nothing, so a control that never needed its state passes here
      // too. The pointer is cleared before the default handling runs, so nothing later can reach
      // the freed state.
      delete static_cast<ControlState*>(record->extra);
      record->extra = nullptr;
      *result = DefWindowProcA(window, message, wParam, lParam);
      return true;
    }
    default:
      return false;
  }
}

// Draws a border one pixel wide just inside the rectangle. FillRect leaves out the right and
// bottom edges, so for a rectangle from 0,0 to 10,5 the bottom strip runs from y 4 to 5 and the
// right one from x 9 to 10.
void Frame(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top, r.left + 1, r.bottom},
                        {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& edge : edges) FillRect(dc, &edge, brush);
  DeleteObject(brush);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}


// --- STATIC -----------------------------------------------------------------------------------

UINT StaticFormat(DWORD style) {
  // Maps the static control's style to DrawText flags. Only SS_LEFTNOWORDWRAP, among the alignment
  // types named here, goes without word wrap; a type not listed is drawn as wrapped, left-aligned
  // text.
  UINT format;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  // DrawText centres vertically only together with DT_SINGLELINE, so word wrap has to go.
  // SS_CENTERIMAGE lies outside SS_TYPEMASK and therefore combines with each alignment above.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
  return format;
}

void PaintStatic(HWND window, HDC dc, RECT client, DWORD style) {
  // The background is filled here because WM_ERASEBKGND is answered without drawing; otherwise
  // transparent text would land on top of the old text.
  Fill(dc, client, GetSysColor(COLOR_BTNFACE));
  const std::string text = WindowTextOf(window);
  DrawTextA(dc, text.c_str(), -1, &client, StaticFormat(style));
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleCommon(window, message, wParam, lParam, PaintStatic, &result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

// --- BUTTON -----------------------------------------------------------------------------------

bool IsCheckBox(DWORD style) {
  // The button type is a number within the BS_TYPEMASK bits, not a set of flags, so it has to be
  // masked out and compared as a whole.
  const DWORD type = style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void PaintButton(HWND window, HDC dc, RECT client, DWORD style) {
  const std::string text = WindowTextOf(window);
  const ControlState& state = StateOf(window);
  Fill(dc, client, GetSysColor(COLOR_BTNFACE));
  if (IsCheckBox(style)) {
    // The box is 13 pixels square and centred vertically. In a control 20 pixels high top is 3, so
    // the box covers y 3 to 16, the check mark fills x 3 to 10 and y 6 to 13, and the label starts
    // at x 17.
    const int box = 13, top = (client.bottom - box) / 2;
    const RECT square{0, top, box, top + box};
    Fill(dc, square, GetSysColor(COLOR_WINDOW));
    Frame(dc, square, 0x333333);
    if (state.check == BST_CHECKED) Fill(dc, RECT{3, top + 3, box - 3, top + box - 3}, 0x333333);
    RECT label{box + 4, 0, client.right, client.bottom};
    DrawTextA(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  // The pressed colour replaces the face before the frame and text are drawn, so both stay visible
  // on it.
  if (state.pressed) Fill(dc, client, GetSysColor(COLOR_BTNSHADOW));
  Frame(dc, client, (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? GetSysColor(COLOR_HIGHLIGHT)
                                                               : 0xADADAD);
  DrawTextA(dc, text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The one path for mouse, space bar and BM_CLICK. A disabled button does nothing here, whichever
// way the click came.
void Click(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  if (style & WS_DISABLED) return;
  ControlState& state = StateOf(window);
  if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    // The toggle comes before the notification, so a parent that asks for BM_GETCHECK in its
    // BN_CLICKED handler gets the new value. A plain BS_CHECKBOX is not toggled; its parent has to
    // set the check itself.
    state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    InvalidateRect(window, nullptr, TRUE);
  }
  // This must stay the last step: the parent's handler may destroy the button, and the state
  // reference would then dangle.
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleCommon(window, message, wParam, lParam, PaintButton, &result)) return result;
  switch (message) {
    case WM_LBUTTONDOWN:
      StateOf(window).pressed = true;
      SetFocus(window);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP:
      // A release counts as a click only after a press on this button. The flag is cleared and the
      // repaint requested before Click, because the window may be gone when Click returns.
      if (StateOf(window).pressed) {
        StateOf(window).pressed = false;
        InvalidateRect(window, nullptr, TRUE);
        Click(window);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) Click(window);
      return 0;
    case BM_CLICK:
      Click(window);
      return 0;
    case BM_GETCHECK:
      return StateOf(window).check;
    case BM_SETCHECK:
      // Two states only: a value other than BST_CHECKED, such as BST_INDETERMINATE, is stored as
      // unchecked. No BN_CLICKED is sent, so setting the check from code does not notify the
      // parent.
      StateOf(window).check = static_cast<int>(wParam) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// --- EDIT -------------------------------------------------------------------------------------

struct EditLayout {
  std::vector<gdi::TextLine> lines;
  int lineHeight;
  int visibleLines;
  RECT textArea;
};

// Wraps the current text to the current width with the current font. Nothing is cached, so
// painting, scrolling and line counts agree after a change of text, font or size, at the cost of a
// new layout for each call.
EditLayout LayOutEdit(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  RECT client;
  GetClientRect(window, &client);
  EditLayout layout;
  // With a scroll bar in a control 200 pixels wide, the text runs from x 3 to 181, so lines wrap
  // at 178 pixels.
  layout.textArea = RECT{client.left + kEditMargin, client.top + 1,
                         client.right - kEditMargin - ((style & WS_VSCROLL) ? kScrollBarWidth : 0),
                         client.bottom - 1};
  LOGFONTA font{};
  HFONT handle = StateOf(window).font;
  // Falls back to the system font when no font was set or the handle can't be read, so there is a
  // font to measure with.
  if (!handle || !GetObjectA(handle, sizeof font, &font)) {
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  }
  gdi::display::UseFont(font);
  // At least 1, because the height is a divisor below.
  layout.lineHeight = std::max(1, gdi::display::Metrics().height);
  const UINT format = (style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  layout.lines = gdi::LayoutText(WindowTextOf(window), format | DT_EXPANDTABS,
                                 layout.textArea.right - layout.textArea.left);
  // Whole lines only: a text area 98 pixels high with lines of 13 gives 7. The minimum of 1 keeps
  // paging moving in a very low control.
  layout.visibleLines = std::max(1L, (layout.textArea.bottom - layout.textArea.top) / layout.lineHeight);
  return layout;
}

// The last scroll position that still fills the view: 20 lines with 7 visible give 13. It is 0
// when the text fits.
int MaxFirstLine(const EditLayout& layout) {
  return std::max(0, static_cast<int>(layout.lines.size()) - layout.visibleLines);
}

void ScrollEdit(HWND window, int lines) {
  const EditLayout layout = LayOutEdit(window);
  ControlState& state = StateOf(window);
  const int first = std::clamp(state.firstLine + lines, 0, MaxFirstLine(layout));
  if (first != state.firstLine) {
    state.firstLine = first;
    InvalidateRect(window, nullptr, TRUE);
  }
}

void PaintScrollBar(HDC dc, const RECT& client, const EditLayout& layout, int firstLine) {
  const RECT bar{client.right - kScrollBarWidth, client.top, client.right, client.bottom};
  Fill(dc, bar, 0xE8E8E8);
  const int total = std::max<int>(1, static_cast<int>(layout.lines.size()));
  const int track = bar.bottom - bar.top;
  // The thumb takes the visible share of the track. With a track of 100, 20 lines and 7 visible it
  // is 35 high; text that fits fills the track. The minimum of 10 keeps it visible for long texts.
  const int thumbHeight = std::max(10, track * std::min(layout.visibleLines, total) / total);
  const int maxFirst = MaxFirstLine(layout);
  const int thumbTop = maxFirst ? (track - thumbHeight) * firstLine / maxFirst : 0;
  Fill(dc, RECT{bar.left + 2, bar.top + thumbTop, bar.right - 2, bar.top + thumbTop + thumbHeight},
       0xA6A6A6);
}

void PaintEdit(HWND window, HDC dc, RECT client, DWORD style) {
  const EditLayout layout = LayOutEdit(window);
  const ControlState& state = StateOf(window);
  Fill(dc, client, GetSysColor(COLOR_WINDOW));
  int y = layout.textArea.top;
  for (size_t i = static_cast<size_t>(state.firstLine); i < layout.lines.size(); ++i) {
    // Only the line's top is tested, so a last line that fits in part is still drawn.
    if (y >= layout.textArea.bottom) break;
    RECT line{layout.textArea.left, y, layout.textArea.right, y + layout.lineHeight};
    DrawTextA(dc, layout.lines[i].text.c_str(), -1, &line, DT_LEFT | DT_SINGLELINE);
    y += layout.lineHeight;
  }
  if (style & WS_VSCROLL) PaintScrollBar(dc, client, layout, state.firstLine);
}

// A click in the scroll bar pages towards the click, as a scroll bar's track does.
void EditClick(HWND window, int x, int y) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  RECT client;
  GetClientRect(window, &client);
  if (!(style & WS_VSCROLL) || x < client.right - kScrollBarWidth) return;
  const EditLayout layout = LayOutEdit(window);
  // A click in the upper half goes back a page and one in the lower half goes forward, wherever
  // the thumb is.
  ScrollEdit(window, y < client.bottom / 2 ? -layout.visibleLines : layout.visibleLines);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleCommon(window, message, wParam, lParam, PaintEdit, &result)) return result;
  switch (message) {
    case WM_SETTEXT:
      // The old position could lie past the end of a shorter text, and PaintEdit would then draw
      // no line at all.
      StateOf(window).firstLine = 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      SetFocus(window);
      // The coordinates are signed 16-bit values, so the casts keep negative ones negative.
      EditClick(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEWHEEL:
      // Three lines for each full notch of 120, upwards for a positive turn: 120 gives -3 and -240
      // gives 6. The division comes first, so a turn below 120 moves nothing.
      ScrollEdit(window, -static_cast<short>(HIWORD(wParam)) / 120 * 3);
      return 0;
    case WM_VSCROLL: {
      const int page = LayOutEdit(window).visibleLines;
      // Indexed by the scroll code: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP and SB_PAGEDOWN are 0 to 3.
      // Higher codes, such as those for dragging the thumb, are ignored.
      const int steps[] = {-1, 1, -page, page};
      if (LOWORD(wParam) <= SB_PAGEDOWN) ScrollEdit(window, steps[LOWORD(wParam)]);
      return 0;
    }
    case EM_LINESCROLL:
      ScrollEdit(window, static_cast<int>(lParam));
      return TRUE;
    case EM_GETFIRSTVISIBLELINE:
      return StateOf(window).firstLine;
    case EM_GETLINECOUNT:
      // Counts wrapped lines; empty text still counts as one line.
      return static_cast<LRESULT>(std::max<size_t>(1, LayOutEdit(window).lines.size()));
    case WM_CHAR:
    case WM_KEYDOWN:
      return 0;  // the layer's edit box shows text; it does not take typing
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The class has no background brush, which works because each painter fills the whole client area.
void Register(const char* name, WNDPROC proc, HCURSOR cursor) {
  WNDCLASSA info{};
  info.lpfnWndProc = proc;
  info.hCursor = cursor;
  info.lpszClassName = name;
  RegisterClassA(&info);
}

}  // namespace

void PaintWindowFrame(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  // WS_CAPTION contains the WS_BORDER bit, so it has to be compared as a whole to tell a plain
  // border from a title bar.
  if (!(style & WS_BORDER) || !(style & WS_CHILD) || (style & WS_CAPTION) == WS_CAPTION) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  Frame(dc, client, kFrameColour);
  EndPaint(window, &ps);
}

std::string WindowTextOf(HWND window) {
  // One byte more than the text, for the terminator that GetWindowTextA writes. Its return value
  // leaves the terminator out, so "OK" takes a buffer of 3 and ends up with size 2.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void EnsureControlClasses() {
  static bool registered = false;
  // May be called before each creation; only the first call registers the classes.
  if (registered) return;
  registered = true;
  Register("Button", ButtonProc, LoadCursorA(nullptr, IDC_ARROW));
  Register("Edit", EditProc, LoadCursorA(nullptr, IDC_IBEAM));
  Register("Static", StaticProc, LoadCursorA(nullptr, IDC_ARROW));
}

void ClickControl(HWND control) {
  WindowRecord* record = FindWindowRecord(control);
  if (!record) return;
  // Class names compare without regard to case, as a template may spell them differently from the
  // registered name.
  if (strcasecmp(record->className.c_str(), "Button") == 0) {
    SendMessageA(control, BM_CLICK, 0, 0);
    return;
  }
  SendMessageA(control, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  // The press may have closed the window, so the release is sent only if it still exists.
  if (IsWindow(control)) SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
}

}  // namespace zrt::ui

// --- framework classes ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The window class has to be registered before a window of it can be created; the same holds for
  // the other two Create methods.
  zrt::ui::EnsureControlClasses();
  return CWnd::Create("Static", text, style, rect, parent, id);
}

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  zrt::ui::EnsureControlClasses();
  return CWnd::Create("Button", text, style, rect, parent, id);
}

int CButton::GetCheck() const {
  // The check state lives in the window's ControlState, not in this object, so it is fetched by
  // message.
  return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check) {
  ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  zrt::ui::EnsureControlClasses();
  return CWnd::Create("Edit", "", style, rect, parent, id);
}

int CEdit::GetFirstVisibleLine() const {
  // The result is a zero-based index among the wrapped lines.
  return static_cast<int>(::SendMessageA(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}

int CEdit::GetLineCount() const {
  return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

// A positive count scrolls towards the end. EditProc reads only the line count, so chars has no
// effect.
void CEdit::LineScroll(int lines, int chars) {
  ::SendMessageA(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(chars), lines);
}
