// Linux layer, in place of the system (win32_user.h).
// The dialog manager: dialogs from compiled templates (CreateDialogIndirectParamA), the
// dialog class and its procedure DefDlgProcA, EndDialog and the dialog item helpers.
#include "dialog_manager.h"

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "../kernel/modules.h"
#include "controls.h"
#include "dialog_font.h"
#include "dialog_template.h"
#include "message_box.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

// What the dialog manager keeps of a dialog window besides its DWL_ words (its record's
// extra), deleted with the window.
struct DialogData {
  bool defaultKnown = false;  // defaultId holds the template's choice or DM_SETDEFID's
  int defaultId = 0;          // 0: no default button
  HFONT font = nullptr;       // WM_SETFONT's, for WM_GETFONT
  std::unique_ptr<DialogFont> ownFont;  // the template's font, made for this dialog
  bool ended = false;         // EndDialog was called
  INT_PTR result = 0;
};

DialogData* DataOf(HWND dialog) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return nullptr;
  if (!record->extra) record->extra = new DialogData();
  return static_cast<DialogData*>(record->extra);
}

bool HasClass(HWND window, const char* className) {
  const WindowRecord* record = FindWindowRecord(window);
  return record && strcasecmp(record->className.c_str(), className) == 0;
}

bool IsPushButton(HWND control) {
  return (SendMessageA(control, WM_GETDLGCODE, 0, 0) &
          (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Until DM_SETDEFID names one, the default button is the push button that the template made
// default; it is learnt before the focus first moves the frame.
int DefaultId(HWND dialog) {
  DialogData& data = *DataOf(dialog);
  if (!data.defaultKnown) {
    data.defaultKnown = true;
    const std::vector<HWND> children = FindWindowRecord(dialog)->children;
    for (HWND child : children) {
      if (SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
        data.defaultId = GetDlgCtrlID(child);
        break;
      }
    }
  }
  return data.defaultId;
}

// Gives the default frame to the button (none when null) and takes it from the others.
void ShowDefaultFrame(HWND dialog, HWND button) {
  const std::vector<HWND> children = FindWindowRecord(dialog)->children;
  for (HWND child : children) {
    const LRESULT code = SendMessageA(child, WM_GETDLGCODE, 0, 0);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    const bool framed = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (framed != (child == button)) {
      SendMessageA(child, BM_SETSTYLE, child == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
  }
}

// The dialog class's own handling of the messages that the dialog procedure left (returned
// FALSE for).
LRESULT DefaultDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DM_GETDEFID: {
      const int id = DefaultId(window);
      return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      DialogData& data = *DataOf(window);
      data.defaultKnown = true;
      data.defaultId = static_cast<int>(wParam);
      // A focused push button keeps the frame; the new default gets it when the focus leaves.
      const HWND focus = GetFocus();
      if (!(focus && GetParent(focus) == window && IsPushButton(focus))) {
        ShowDefaultFrame(window, GetDlgItem(window, data.defaultId));
      }
      return TRUE;
    }
    case WM_SETFONT:
      DataOf(window)->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(DataOf(window)->font);
    case WM_NCDESTROY: {
      WindowRecord* record = FindWindowRecord(window);
      delete static_cast<DialogData*>(record->extra);
      record->extra = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_CLOSE: {
      // The close box is Cancel, unless the Cancel button is there and disabled.
      HWND cancel = GetDlgItem(window, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the face is filled in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The messages whose answer is the dialog procedure's own result instead of DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || (message >= 0x0132 && message <= 0x0138) /* WM_CTLCOLOR */ ||
         message == 0x0039 /* WM_COMPAREITEM */ || message == 0x002E /* WM_VKEYTOITEM */ ||
         message == 0x002F /* WM_CHARTOITEM */ || message == 0x0037 /* WM_QUERYDRAGICON */;
}

// The font a template asks for (DS_SETFONT), else the system's dialog font.
std::unique_ptr<DialogFont> FontOf(const DialogTemplate& dialog) {
  if (!(dialog.style & DS_SETFONT)) return std::make_unique<DialogFont>();
  return std::make_unique<DialogFont>(dialog.pointSize, dialog.faceName, dialog.weight,
                                      dialog.italic);
}

// The bytes that may hold the template: those of the module resource it lies in (LockResource
// gives resource bytes in place); a template the caller built in its own memory is trusted to
// be whole, as the system trusts it.
size_t TemplateBytesAt(const void* data) {
  size_t size = 0;
  if (zrt::ResourceBytesFrom(data, &size)) return size;
  return static_cast<size_t>(-1) - reinterpret_cast<uintptr_t>(data);
}

// Controls get the dialog's 3D look, as the system gives every dialog of a program made for
// Windows 95 and later: a border becomes a sunken client edge. They tell their parent nothing
// of their creation and destruction (WS_EX_NOPARENTNOTIFY).
HWND CreateControls(HWND dialog, const DialogTemplate& layout, HINSTANCE instance, HFONT font) {
  for (const DialogItem& item : layout.items) {
    DWORD style = item.style | WS_CHILD, exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    if (style & WS_BORDER) {
      style &= ~WS_BORDER;
      exStyle |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExA(
        exStyle, item.className.c_str(), item.text.c_str(), style,
        DialogPixelsX(item.x), DialogPixelsY(item.y), DialogPixelsX(item.cx),
        DialogPixelsY(item.cy), dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
        instance, const_cast<void*>(item.creationData));
    if (!control) {
      if (layout.style & DS_NOFAILCREATE) continue;
      return nullptr;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return dialog;
}

}  // namespace

void EnsureDialogClass() {
  static const bool registered = [] {
    WNDCLASSA info{};
    info.lpfnWndProc = DefDlgProcA;
    info.cbWndExtra = DLGWINDOWEXTRA;
    info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    info.lpszClassName = kDialogClass;
    RegisterClassA(&info);
    EnsureControlClasses();
    return true;
  }();
  (void)registered;
}

HWND FirstTabStop(HWND dialog) {
  const WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
  }
  return nullptr;
}

bool DialogEnded(HWND dialog, INT_PTR* result) {
  const WindowRecord* record = FindWindowRecord(dialog);
  if (!record || !record->extra || !HasClass(dialog, kDialogClass)) return false;
  const auto* data = static_cast<const DialogData*>(record->extra);
  if (data->ended && result) *result = data->result;
  return data->ended;
}

void NoteDialogFocus(HWND control) {
  const HWND dialog = GetParent(control);
  if (!HasClass(dialog, kDialogClass) && !HasClass(dialog, kMessageBoxClass)) return;
  const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const HWND fallback =
      HIWORD(defaultId) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(defaultId)) : nullptr;
  ShowDefaultFrame(dialog, IsPushButton(control) ? control : fallback);
}

}  // namespace zrt::ui

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(dialog)) return 0;
  SetWindowLongA(dialog, DWL_MSGRESULT, 0);
  const auto proc =
      reinterpret_cast<DLGPROC>(static_cast<LONG_PTR>(GetWindowLongA(dialog, DWL_DLGPROC)));
  const INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : FALSE;
  if (!IsWindow(dialog)) return handled;  // destroyed by its procedure
  if (!handled) {
    if (message == WM_INITDIALOG) return FALSE;
    return zrt::ui::DefaultDialogMessage(dialog, message, wParam, lParam);
  }
  if (zrt::ui::AnswersDirectly(message)) return handled;
  return GetWindowLongA(dialog, DWL_MSGRESULT);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam) {
  zrt::ui::DialogTemplate layout;
  std::string problem;
  if (!dialogTemplate ||
      !zrt::ui::ReadDialogTemplate(dialogTemplate, zrt::ui::TemplateBytesAt(dialogTemplate),
                                   &layout, &problem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!layout.className.empty()) {  // dialogs of a class of their own are not offered
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  zrt::ui::EnsureDialogClass();
  std::unique_ptr<zrt::ui::DialogFont> font = zrt::ui::FontOf(layout);
  // The template's size is the client area's; the window gets its frame around it.
  const DWORD style = layout.style & ~WS_VISIBLE;
  const DWORD exStyle = layout.exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  RECT rect{0, 0, zrt::ui::DialogPixelsX(layout.cx), zrt::ui::DialogPixelsY(layout.cy)};
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  HWND dialog = CreateWindowExA(
      exStyle, zrt::ui::kDialogClass, layout.caption.c_str(), style,
      zrt::ui::DialogPixelsX(layout.x), zrt::ui::DialogPixelsY(layout.y), rect.right - rect.left,
      rect.bottom - rect.top, parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  const HFONT fontHandle = font->Handle();
  zrt::ui::DataOf(dialog)->ownFont = std::move(font);
  SetWindowLongA(dialog, DWL_DLGPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(dialogProc)));
  SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle), FALSE);
  if (!IsWindow(dialog) || !zrt::ui::CreateControls(dialog, layout, instance, fontHandle)) {
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return nullptr;
  }
  const HWND first = zrt::ui::FirstTabStop(dialog);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) &&
      IsWindow(first)) {
    SetFocus(first);
  }
  if (!IsWindow(dialog)) return nullptr;
  if ((layout.style & WS_VISIBLE) && !zrt::ui::DialogEnded(dialog, nullptr)) {
    ShowWindow(dialog, SW_SHOW);
  }
  return dialog;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  zrt::ui::DialogData* data =
      zrt::ui::HasClass(dialog, zrt::ui::kDialogClass) ? zrt::ui::DataOf(dialog) : nullptr;
  if (!data) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  data->ended = true;
  data->result = result;
  ShowWindow(dialog, SW_HIDE);
  PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the loop that waits for the end
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// TRUE even without such a control, as Wine's (BM_SETCHECK's answer is not the result).
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, text, size));
}
