// Linux layer, USER (win32_user.h): the system's control classes BUTTON, EDIT and STATIC that
// the dialogs use, drawn with the GDI subset, with the platform's focus cues and default frame.
// (The framework's CStatic, CButton and CEdit over them: framework/framework_controls.cpp.)
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>

#include "controls.h"
#include "gdi_display.h"
#include "gdi_text.h"
#include "ui_core.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

const int kScrollBarWidth = 16;
const int kEditMargin = 3;
const COLORREF kFrameColour = 0x646464;

struct ControlState {
  HFONT font = nullptr;
  int check = BST_UNCHECKED;
  bool pressed = false;
  int firstLine = 0;       // edit: first visible line
  size_t anchor = 0;       // edit: the selection runs from the anchor to the caret, as
  size_t caret = 0;        //       offsets into the text (CR LF counts two)
  bool selecting = false;  // edit: the mouse button went down in the text; capture is held
};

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
  if (HFONT font = StateOf(window).font) SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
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
  switch (message) {
    case WM_PAINT:
      PaintControl(window, paint);
      *result = 0;
      return true;
    case WM_SETFONT:
      StateOf(window).font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(StateOf(window).font);
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // painting covers the whole control
      return true;
    case WM_SETFOCUS:
      InvalidateRect(window, nullptr, TRUE);  // the focus cue appears
      NoteDialogFocus(window);
      *result = 0;
      return true;
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_NCDESTROY: {
      WindowRecord* record = FindWindowRecord(window);
      delete static_cast<ControlState*>(record->extra);
      record->extra = nullptr;
      *result = DefWindowProcA(window, message, wParam, lParam);
      return true;
    }
    default:
      return false;
  }
}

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

// The focus rectangle: every other pixel of the rectangle's edge, as the platform draws it.
void FocusFrame(HDC dc, const RECT& r) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  auto dot = [&](LONG x, LONG y) {
    const RECT pixel{x, y, x + 1, y + 1};
    FillRect(dc, &pixel, brush);
  };
  for (LONG x = r.left; x < r.right; x += 2) {
    dot(x, r.top);
    dot(x, r.bottom - 1);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    dot(r.left, y);
    dot(r.right - 1, y);
  }
  DeleteObject(brush);
}

bool HasFocus(HWND window) { return GetFocus() == window; }

// A control's text as shown: the '&' prefixes taken out, and the place of the character that
// a single '&' marks, which is underlined.
struct PrefixedText {
  std::string shown;
  size_t underlined = std::string::npos;
};

PrefixedText TakePrefixes(const std::string& text) {
  PrefixedText result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && result.underlined == std::string::npos) {
        result.underlined = result.shown.size();
      }
    }
    result.shown += text[i];
  }
  return result;
}

// Draws a one-line text in the box (DT_LEFT or DT_CENTER, centred vertically) with its
// mnemonic underlined, as DrawText does without DT_NOPREFIX.
void DrawPrefixedText(HWND window, HDC dc, const RECT& box, const std::string& text, UINT align) {
  const PrefixedText prefixed = TakePrefixes(text);
  const std::string& shown = prefixed.shown;
  RECT area = box;
  DrawTextA(dc, shown.c_str(), -1, &area, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (prefixed.underlined == std::string::npos) return;
  SIZE whole{}, before{}, mark{};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &whole);
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(prefixed.underlined), &before);
  GetTextExtentPoint32A(dc, shown.c_str() + prefixed.underlined, 1, &mark);
  LOGFONTA font{};
  const HGDIOBJ handle = StateOf(window).font ? StateOf(window).font : GetStockObject(SYSTEM_FONT);
  if (!GetObjectA(handle, sizeof font, &font)) return;
  gdi::display::UseFont(font);
  const LONG width = box.right - box.left, height = box.bottom - box.top;
  const LONG left = box.left + ((align & DT_CENTER) ? (width - whole.cx) / 2 : 0);
  const LONG baseline = box.top + (height - whole.cy) / 2 + gdi::display::Metrics().ascent;
  Fill(dc, RECT{left + before.cx, baseline + 1, left + before.cx + mark.cx, baseline + 2},
       GetTextColor(dc));
}


// --- STATIC -----------------------------------------------------------------------------------

UINT StaticFormat(DWORD style) {
  UINT format;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
  return format;
}

void PaintStatic(HWND window, HDC dc, RECT client, DWORD style) {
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
  const DWORD type = style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// The check mark of a ticked box: the platform's seven columns, each three pixels tall,
// down to the fourth column and up from there.
void PaintTick(HDC dc, int left, int top, COLORREF colour) {
  const int columnTops[] = {2, 3, 4, 3, 2, 1, 0};
  for (int column = 0; column < 7; ++column) {
    const int y = top + columnTops[column];
    Fill(dc, RECT{left + column, y, left + column + 1, y + 3}, colour);
  }
}

void PaintCheckBox(HWND window, HDC dc, RECT client, const std::string& text) {
  const int box = 13, top = (client.bottom - box) / 2;
  const RECT square{0, top, box, top + box};
  Fill(dc, square, GetSysColor(COLOR_WINDOW));
  Frame(dc, square, 0x333333);
  if (StateOf(window).check == BST_CHECKED) PaintTick(dc, 3, top + 3, 0x333333);
  RECT label{box + 4, 0, client.right, client.bottom};
  DrawPrefixedText(window, dc, label, text, DT_LEFT);
  if (!HasFocus(window)) return;
  // The focus rectangle surrounds the text, one pixel clear of it.
  const std::string shown = TakePrefixes(text).shown;
  SIZE extent{};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  const LONG textTop = (client.bottom - extent.cy) / 2;
  FocusFrame(dc, RECT{label.left - 2, std::max(0L, textTop - 1),
                      std::min(client.right, label.left + extent.cx + 2),
                      std::min(client.bottom, textTop + extent.cy + 1)});
}

void PaintButton(HWND window, HDC dc, RECT client, DWORD style) {
  const std::string text = WindowTextOf(window);
  Fill(dc, client, GetSysColor(COLOR_BTNFACE));
  if (IsCheckBox(style)) {
    PaintCheckBox(window, dc, client, text);
    return;
  }
  if (StateOf(window).pressed) Fill(dc, client, GetSysColor(COLOR_BTNSHADOW));
  Frame(dc, client, (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? GetSysColor(COLOR_HIGHLIGHT)
                                                               : 0xADADAD);
  DrawPrefixedText(window, dc, client, text, DT_CENTER);
  if (HasFocus(window)) {
    FocusFrame(dc, RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
  }
}

void Click(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  if (style & WS_DISABLED) return;
  ControlState& state = StateOf(window);
  if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    InvalidateRect(window, nullptr, TRUE);
  }
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

// What the dialog manager asks a button: which kind of button it is.
LRESULT ButtonDialogCode(DWORD style) {
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    default: return DLGC_BUTTON;
  }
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
      if (StateOf(window).pressed) {
        StateOf(window).pressed = false;
        InvalidateRect(window, nullptr, TRUE);
        Click(window);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) Click(window);
      return 0;
    case WM_GETDLGCODE:
      return ButtonDialogCode(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)));
    case BM_SETSTYLE: {
      // The dialog manager moves the default frame between push buttons this way.
      const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
      SetWindowLongA(window, GWL_STYLE,
                     static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      Click(window);
      return 0;
    case BM_GETCHECK:
      return StateOf(window).check;
    case BM_SETCHECK:
      StateOf(window).check = static_cast<int>(wParam) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// --- EDIT -------------------------------------------------------------------------------------
//
// A read-only box of text: wrapped at blanks when multi-line, scrolled a whole line at a
// time, with a selection that the mouse and the keyboard make and Copy puts on the clipboard.

// One displayed line: a stretch of the text, without the line break or the blank it wrapped at.
struct EditLine {
  size_t start;
  size_t length;
};

struct EditLayout {
  std::string text;
  std::vector<EditLine> lines;  // never empty
  int lineHeight;
  int visibleLines;  // whole lines that fit
  RECT textArea;
  RECT scrollBar;    // empty without WS_VSCROLL
};

// Splits the paragraph that starts at `start` into lines as DrawTextA wraps it.
void WrapLines(const std::string& text, size_t start, size_t end, bool wrap, int width,
               std::vector<EditLine>& lines) {
  const std::string paragraph = text.substr(start, end - start);
  if (!wrap) {
    lines.push_back({start, paragraph.size()});
    return;
  }
  size_t at = 0;
  for (const gdi::TextLine& line : gdi::LayoutText(paragraph, DT_WORDBREAK, width)) {
    // Each wrapped line continues the paragraph, past the one blank it was broken at.
    if (at < paragraph.size() && paragraph.compare(at, line.text.size(), line.text) != 0) ++at;
    lines.push_back({start + at, line.text.size()});
    at += line.text.size();
  }
}

EditLayout LayOutEdit(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  RECT client;
  GetClientRect(window, &client);
  EditLayout layout;
  layout.text = WindowTextOf(window);
  const int barWidth = (style & WS_VSCROLL) ? kScrollBarWidth : 0;
  layout.scrollBar = RECT{client.right - barWidth, client.top, client.right, client.bottom};
  layout.textArea = RECT{client.left + kEditMargin, client.top + 1,
                         client.right - kEditMargin - barWidth, client.bottom - 1};
  LOGFONTA font{};
  HFONT handle = StateOf(window).font;
  if (!handle || !GetObjectA(handle, sizeof font, &font)) {
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  }
  gdi::display::UseFont(font);
  layout.lineHeight = std::max(1, gdi::display::Metrics().height);
  const bool multiLine = (style & ES_MULTILINE) != 0;
  const std::string& text = layout.text;
  const int width = layout.textArea.right - layout.textArea.left;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && (!multiLine || (text[i] != '\r' && text[i] != '\n'))) continue;
    WrapLines(text, start, i, multiLine, width, layout.lines);
    if (!end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  layout.visibleLines =
      std::max(1L, (layout.textArea.bottom - layout.textArea.top) / layout.lineHeight);
  return layout;
}

int MaxFirstLine(const EditLayout& layout) {
  return std::max(0, static_cast<int>(layout.lines.size()) - layout.visibleLines);
}

size_t LineEnd(const EditLine& line) { return line.start + line.length; }

// The line that shows the offset: the last one that starts at or before it.
int LineOf(const EditLayout& layout, size_t offset) {
  int line = 0;
  while (line + 1 < static_cast<int>(layout.lines.size()) &&
         layout.lines[static_cast<size_t>(line) + 1].start <= offset) {
    ++line;
  }
  return line;
}

int WidthOf(const EditLayout& layout, size_t from, size_t to) {
  return gdi::display::TextWidth(layout.text.substr(from, to - from));
}

// The offset on the line nearest to the x position (text-area coordinates).
size_t OffsetAtX(const EditLayout& layout, int lineIndex, int x) {
  const EditLine& line = layout.lines[static_cast<size_t>(lineIndex)];
  size_t best = line.start;
  int bestDistance = std::abs(x);
  for (size_t length = 1; length <= line.length; ++length) {
    const int distance = std::abs(WidthOf(layout, line.start, line.start + length) - x);
    if (distance >= bestDistance) break;  // widths only grow
    bestDistance = distance;
    best = line.start + length;
  }
  return best;
}

void SetScroll(HWND window, const EditLayout& layout, int firstLine) {
  ControlState& state = StateOf(window);
  const int first = std::clamp(firstLine, 0, MaxFirstLine(layout));
  if (first != state.firstLine) {
    state.firstLine = first;
    InvalidateRect(window, nullptr, TRUE);
  }
}

void ScrollEdit(HWND window, int lines) {
  SetScroll(window, LayOutEdit(window), StateOf(window).firstLine + lines);
}

// Moves the caret (the anchor too unless the selection is being extended) and scrolls the
// caret's line into view.
void MoveCaret(HWND window, const EditLayout& layout, size_t offset, bool extend) {
  ControlState& state = StateOf(window);
  offset = std::min(offset, layout.text.size());
  if (offset != state.caret || (!extend && state.anchor != offset)) {
    state.caret = offset;
    if (!extend) state.anchor = offset;
    InvalidateRect(window, nullptr, TRUE);
  }
  const int line = LineOf(layout, offset);
  if (line < state.firstLine) {
    SetScroll(window, layout, line);
  } else if (line >= state.firstLine + layout.visibleLines) {
    SetScroll(window, layout, line - layout.visibleLines + 1);
  }
}

// The caret's place after a step left or right: a CR LF pair is one step.
size_t StepLeft(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  if (offset >= 2 && text.compare(offset - 2, 2, "\r\n") == 0) return offset - 2;
  return offset - 1;
}

size_t StepRight(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  if (text.compare(offset, 2, "\r\n") == 0) return offset + 2;
  return offset + 1;
}

// The same column `lines` lines up or down.
size_t LineStep(const EditLayout& layout, size_t offset, int lines) {
  const int from = LineOf(layout, offset);
  const int to = std::clamp(from + lines, 0, static_cast<int>(layout.lines.size()) - 1);
  const int x = WidthOf(layout, layout.lines[static_cast<size_t>(from)].start, offset);
  return OffsetAtX(layout, to, x);
}

std::string SelectedText(HWND window) {
  const ControlState& state = StateOf(window);
  const std::string text = WindowTextOf(window);
  const size_t from = std::min({state.anchor, state.caret, text.size()});
  const size_t to = std::min(std::max(state.anchor, state.caret), text.size());
  return text.substr(from, to - from);
}

void EditKey(HWND window, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  if (control && key == 'A') {
    SendMessageA(window, EM_SETSEL, 0, -1);
    return;
  }
  if (control && (key == 'C' || key == VK_INSERT)) {
    SendMessageA(window, WM_COPY, 0, 0);
    return;
  }
  const EditLayout layout = LayOutEdit(window);
  const size_t caret = std::min(StateOf(window).caret, layout.text.size());
  const EditLine& line = layout.lines[static_cast<size_t>(LineOf(layout, caret))];
  switch (key) {
    case VK_LEFT: MoveCaret(window, layout, StepLeft(layout.text, caret), shift); break;
    case VK_RIGHT: MoveCaret(window, layout, StepRight(layout.text, caret), shift); break;
    case VK_UP: MoveCaret(window, layout, LineStep(layout, caret, -1), shift); break;
    case VK_DOWN: MoveCaret(window, layout, LineStep(layout, caret, 1), shift); break;
    case VK_PRIOR:
    case VK_NEXT: {
      const int page = key == VK_PRIOR ? -layout.visibleLines : layout.visibleLines;
      SetScroll(window, layout, StateOf(window).firstLine + page);
      MoveCaret(window, layout, LineStep(layout, caret, page), shift);
      break;
    }
    case VK_HOME: MoveCaret(window, layout, control ? 0 : line.start, shift); break;
    case VK_END: MoveCaret(window, layout, control ? layout.text.size() : LineEnd(line), shift); break;
    default: break;
  }
}

// The scroll bar's parts: the two arrow buttons, square, at the ends of the track.
RECT UpArrow(const EditLayout& layout) {
  const RECT& bar = layout.scrollBar;
  return RECT{bar.left, bar.top, bar.right, std::min(bar.bottom, bar.top + kScrollBarWidth)};
}

RECT DownArrow(const EditLayout& layout) {
  const RECT& bar = layout.scrollBar;
  return RECT{bar.left, std::max(bar.top, bar.bottom - kScrollBarWidth), bar.right, bar.bottom};
}

RECT Thumb(const EditLayout& layout, int firstLine) {
  const LONG trackTop = UpArrow(layout).bottom, trackBottom = DownArrow(layout).top;
  const int track = static_cast<int>(std::max(0L, trackBottom - trackTop));
  const int total = static_cast<int>(layout.lines.size());
  const int height = std::min(track, std::max(8, track * layout.visibleLines / std::max(1, total)));
  const int maxFirst = MaxFirstLine(layout);
  const int top = maxFirst ? (track - height) * firstLine / maxFirst : 0;
  return RECT{layout.scrollBar.left + 2, trackTop + top, layout.scrollBar.right - 2,
              trackTop + top + height};
}

// A triangle pointing up or down, centred in the arrow button.
void PaintArrow(HDC dc, const RECT& button, bool up, COLORREF colour) {
  const LONG centreX = (button.left + button.right) / 2;
  const LONG top = (button.top + button.bottom) / 2 - 2;
  for (int row = 0; row < 4; ++row) {
    const int half = up ? row : 3 - row;
    Fill(dc, RECT{centreX - half, top + row, centreX + half + 1, top + row + 1}, colour);
  }
}

// The bar looks disabled, with grey arrows and no thumb, when there is nothing to scroll.
void PaintScrollBar(HDC dc, const EditLayout& layout, int firstLine) {
  const bool enabled = MaxFirstLine(layout) > 0;
  Fill(dc, layout.scrollBar, 0xF0F0F0);
  const COLORREF arrow = enabled ? 0x606060 : 0xBFBFBF;
  for (bool up : {true, false}) {
    const RECT button = up ? UpArrow(layout) : DownArrow(layout);
    Fill(dc, button, 0xE6E6E6);
    PaintArrow(dc, button, up, arrow);
  }
  if (enabled) Fill(dc, Thumb(layout, firstLine), 0xA6A6A6);
}

void PaintEditLine(HDC dc, const EditLayout& layout, const EditLine& line, LONG y, size_t selFrom,
                   size_t selTo) {
  const LONG left = layout.textArea.left, right = layout.textArea.right;
  const std::string text = layout.text.substr(line.start, line.length);
  RECT whole{left, y, right, y + layout.lineHeight};
  DrawTextA(dc, text.c_str(), -1, &whole, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS);
  const size_t from = std::max(selFrom, line.start), to = std::min(selTo, LineEnd(line));
  if (from >= to) return;
  RECT selected{left + WidthOf(layout, line.start, from), y, left + WidthOf(layout, line.start, to),
                y + layout.lineHeight};
  selected.right = std::min(selected.right, right);
  Fill(dc, selected, GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF normal = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  const std::string part = layout.text.substr(from, to - from);
  DrawTextA(dc, part.c_str(), -1, &selected, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS);
  SetTextColor(dc, normal);
}

void PaintEdit(HWND window, HDC dc, RECT client, DWORD style) {
  const EditLayout layout = LayOutEdit(window);
  const ControlState& state = StateOf(window);
  // A read-only or disabled box shows the dialog's face, as the platform paints it.
  const bool readOnly = (style & (ES_READONLY | WS_DISABLED)) != 0;
  Fill(dc, client, GetSysColor(readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
  // Without ES_NOHIDESEL the selection shows only while the control has the focus.
  const bool showSelection = HasFocus(window) || (style & ES_NOHIDESEL);
  const size_t selFrom = std::min(state.anchor, state.caret);
  const size_t selTo = showSelection ? std::max(state.anchor, state.caret) : selFrom;
  const int caretLine = LineOf(layout, state.caret);
  LONG y = layout.textArea.top;
  // Whole lines only: a line that does not fit is not drawn at all.
  for (size_t i = static_cast<size_t>(state.firstLine);
       i < layout.lines.size() && y + layout.lineHeight <= layout.textArea.bottom; ++i) {
    PaintEditLine(dc, layout, layout.lines[i], y, selFrom, selTo);
    if (HasFocus(window) && static_cast<int>(i) == caretLine) {
      const LONG x = layout.textArea.left + WidthOf(layout, layout.lines[i].start, state.caret);
      Fill(dc, RECT{x, y, x + 1, y + layout.lineHeight}, GetSysColor(COLOR_WINDOWTEXT));
    }
    y += layout.lineHeight;
  }
  if (style & WS_VSCROLL) PaintScrollBar(dc, layout, state.firstLine);
}

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A click in the scroll bar: the arrows scroll a line, the track pages towards the click.
void ScrollBarClick(HWND window, const EditLayout& layout, int y) {
  const int x = layout.scrollBar.left;
  if (Inside(UpArrow(layout), x, y)) {
    ScrollEdit(window, -1);
  } else if (Inside(DownArrow(layout), x, y)) {
    ScrollEdit(window, 1);
  } else {
    const RECT thumb = Thumb(layout, StateOf(window).firstLine);
    if (y < thumb.top) ScrollEdit(window, -layout.visibleLines);
    if (y >= thumb.bottom) ScrollEdit(window, layout.visibleLines);
  }
}

// The text offset under a point of the client area, on the nearest whole line shown.
size_t OffsetAtPoint(HWND window, const EditLayout& layout, int x, int y) {
  const int row = std::clamp(static_cast<int>(y - layout.textArea.top) / layout.lineHeight, 0,
                             layout.visibleLines - 1);
  const int line = std::clamp(StateOf(window).firstLine + (y < layout.textArea.top ? 0 : row), 0,
                              static_cast<int>(layout.lines.size()) - 1);
  return OffsetAtX(layout, line, x - layout.textArea.left);
}

void EditMouse(HWND window, UINT message, int x, int y) {
  ControlState& state = StateOf(window);
  if (message == WM_LBUTTONDOWN) {
    SetFocus(window);
    const EditLayout layout = LayOutEdit(window);
    if (Inside(layout.scrollBar, x, y)) {
      ScrollBarClick(window, layout, y);
      return;
    }
    MoveCaret(window, layout, OffsetAtPoint(window, layout, x, y), false);
    state.selecting = true;
    SetCapture(window);
  } else if (message == WM_MOUSEMOVE && state.selecting) {
    // A drag ends where its button-up went elsewhere: the focus or the capture moved away.
    if (GetFocus() != window || GetCapture() != window) {
      state.selecting = false;
      if (GetCapture() == window) ReleaseCapture();
      return;
    }
    // Dragged past the top or the bottom, the selection scrolls on a line at a time.
    const EditLayout layout = LayOutEdit(window);
    if (y < layout.textArea.top) ScrollEdit(window, -1);
    if (y >= layout.textArea.top + layout.visibleLines * layout.lineHeight) ScrollEdit(window, 1);
    MoveCaret(window, layout, OffsetAtPoint(window, layout, x, y), true);
  } else if (message == WM_LBUTTONUP && state.selecting) {
    state.selecting = false;
    if (GetCapture() == window) ReleaseCapture();
  }
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleCommon(window, message, wParam, lParam, PaintEdit, &result)) return result;
  switch (message) {
    case WM_SETTEXT: {
      ControlState& state = StateOf(window);
      state.firstLine = 0;
      state.anchor = state.caret = 0;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      EditMouse(window, message, static_cast<short>(LOWORD(lParam)),
                static_cast<short>(HIWORD(lParam)));
      return message == WM_MOUSEMOVE ? DefWindowProcA(window, message, wParam, lParam) : 0;
    case WM_MOUSEWHEEL:
      ScrollEdit(window, -static_cast<short>(HIWORD(wParam)) / 120 * 3);
      return 0;
    case WM_VSCROLL: {
      const int page = LayOutEdit(window).visibleLines;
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
      return static_cast<LRESULT>(LayOutEdit(window).lines.size());
    case EM_SETSEL: {
      // From wParam to lParam; an end of -1 is the end of the text, a start of -1 selects
      // nothing. The caret goes to the end.
      const size_t size = static_cast<size_t>(GetWindowTextLengthA(window));
      const long from = static_cast<long>(wParam), to = static_cast<long>(lParam);
      const size_t end = to < 0 ? size : std::min(size, static_cast<size_t>(to));
      const size_t start = from < 0 ? end : std::min(size, static_cast<size_t>(from));
      ControlState& state = StateOf(window);
      state.anchor = start;
      state.caret = end;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case EM_GETSEL: {
      const ControlState& state = StateOf(window);
      const DWORD from = static_cast<DWORD>(std::min(state.anchor, state.caret));
      const DWORD to = static_cast<DWORD>(std::max(state.anchor, state.caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case WM_COPY: {
      const std::string selected = SelectedText(window);
      if (!selected.empty()) SetClipboardText(selected);
      return 0;
    }
    case WM_GETDLGCODE:  // typed characters are the box's, never a mnemonic
      return DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      EditKey(window, wParam);
      return 0;
    case WM_CHAR:
      return 0;  // read-only: typing changes nothing
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void Register(const char* name, WNDPROC proc, HCURSOR cursor) {
  WNDCLASSA info{};
  info.lpfnWndProc = proc;
  info.hCursor = cursor;
  info.lpszClassName = name;
  RegisterClassA(&info);
}

}  // namespace

void PaintWindowFrame(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  if (!record || !record->parent) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(record->parent, &ps);
  if (!dc) return;
  RECT r = record->rect;  // in the parent's client area, where the frame lies
  // A sunken edge: a darker line over a lighter one at the top and left, light at the bottom
  // and right, as the platform draws its 3D edges.
  auto sunken = [&](COLORREF topLeft, COLORREF bottomRight) {
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  };
  if (record->style & WS_BORDER) {
    Frame(dc, r, kFrameColour);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (record->exStyle & WS_EX_CLIENTEDGE) {
    sunken(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    sunken(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  if (record->exStyle & WS_EX_STATICEDGE) {
    sunken(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  EndPaint(record->parent, &ps);
}

char MnemonicOf(const std::string& text) {
  const PrefixedText prefixed = TakePrefixes(text);
  if (prefixed.underlined == std::string::npos) return 0;
  const unsigned char marked = static_cast<unsigned char>(prefixed.shown[prefixed.underlined]);
  return static_cast<char>(std::toupper(marked));
}

std::string WindowTextOf(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void EnsureControlClasses() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    Register("Button", ButtonProc, LoadCursorA(nullptr, IDC_ARROW));
    Register("Edit", EditProc, LoadCursorA(nullptr, IDC_IBEAM));
    Register("Static", StaticProc, LoadCursorA(nullptr, IDC_ARROW));
  });
}

}  // namespace zrt::ui
