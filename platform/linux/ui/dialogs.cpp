// Modal dialogs from templates: the dialog window class, CDialog with DoModal and data
// exchange, and the unattended dialog that follows the script.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "controls.h"
#include "dialog_font.h"
#include "message_box.h"
#include "dialog_template.h"
#include "framework.h"
#include "ui_core.h"
#include "unattended.h"

namespace {

// The dialog's own step through the script (unattended mode), posted so that every action
// runs from the modal loop, as the user's would.
const UINT kScriptStep = 0x7FF0;

// Base units of the 8-point dialog font: 6 x 13 pixels.
const int kBaseUnitX = 6;
const int kBaseUnitY = 13;
int PixelsX(int units) { return units * kBaseUnitX / 4; }
int PixelsY(int units) { return units * kBaseUnitY / 8; }

const char kDialogClass[] = "#32770";

// What the dialog manager keeps of a dialog window (its record's extra).
struct DialogData {
  bool defaultKnown = false;  // defaultId holds the template's choice or DM_SETDEFID's
  int defaultId = 0;          // 0: no default button
};

DialogData& DataOf(HWND dialog) {
  zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(dialog);
  if (!record->extra) record->extra = new DialogData();
  return *static_cast<DialogData*>(record->extra);
}

bool IsDialogWindow(HWND window) {
  const zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(window);
  return record && strcasecmp(record->className.c_str(), kDialogClass) == 0;
}

bool IsMessageBoxWindow(HWND window) {
  const zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(window);
  return record && strcasecmp(record->className.c_str(), zrt::ui::kMessageBoxClass) == 0;
}

bool IsPushButton(HWND control) {
  return (SendMessageA(control, WM_GETDLGCODE, 0, 0) &
          (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Until DM_SETDEFID names one, the default button is the push button that the template made
// default; it is learnt before the focus first moves the frame.
int DefaultId(HWND dialog) {
  DialogData& data = DataOf(dialog);
  if (!data.defaultKnown) {
    data.defaultKnown = true;
    for (HWND child : zrt::ui::FindWindowRecord(dialog)->children) {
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
  const std::vector<HWND> children = zrt::ui::FindWindowRecord(dialog)->children;
  for (HWND child : children) {
    const LRESULT code = SendMessageA(child, WM_GETDLGCODE, 0, 0);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    const bool framed = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (framed != (child == button)) {
      SendMessageA(child, BM_SETSTYLE, child == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
  }
}

// The dialog class's procedure: what DefDlgProc does for the messages the launcher's dialogs
// rely on. The close box is Cancel.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DM_GETDEFID: {
      const int id = DefaultId(window);
      return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      DialogData& data = DataOf(window);
      data.defaultKnown = true;
      data.defaultId = static_cast<int>(wParam);
      // A focused push button keeps the frame; the new default gets it when the focus leaves.
      const HWND focus = GetFocus();
      if (!(focus && GetParent(focus) == window && IsPushButton(focus))) {
        ShowDefaultFrame(window, GetDlgItem(window, data.defaultId));
      }
      return TRUE;
    }
    case WM_NCDESTROY: {
      zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(window);
      delete static_cast<DialogData*>(record->extra);
      record->extra = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_CLOSE:
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND:
      return 1;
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

void EnsureDialogClass() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSA info{};
  info.lpfnWndProc = DialogProc;
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  info.lpszClassName = kDialogClass;
  RegisterClassA(&info);
  zrt::ui::EnsureControlClasses();
}

HWND FirstTabStop(HWND dialog) {
  const zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(dialog);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> ControlTexts(HWND dialog) {
  std::vector<std::pair<std::string, std::string>> texts;
  if (const zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(dialog)) {
    for (HWND child : record->children) {
      texts.emplace_back(std::to_string(GetDlgCtrlID(child)), zrt::ui::WindowTextOf(child));
    }
  }
  return texts;
}

}  // namespace

void zrt::ui::NoteDialogFocus(HWND control) {
  const HWND dialog = GetParent(control);
  if (!IsDialogWindow(dialog) && !IsMessageBoxWindow(dialog)) return;
  const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const HWND fallback =
      HIWORD(defaultId) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(defaultId)) : nullptr;
  ShowDefaultFrame(dialog, IsPushButton(control) ? control : fallback);
}

struct CDialog::ModalState {
  bool ended = false;
  int result = IDCANCEL;
  bool scripted = true;
  int checkId = 0;      // the check box that DDX_Check exchanged first
  int checkValue = 0;   // its last exchanged value
};

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::OnWndMsgInitDialog)
  ON_MESSAGE(kScriptStep, &CDialog::OnWndMsgScriptStep)
  ON_COMMAND(IDOK, &CDialog::OnIdOk)
  ON_COMMAND(IDCANCEL, &CDialog::OnIdCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  if (!m_modal) return;
  m_modal->ended = true;
  m_modal->result = result;
  if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_CHAR) {
    return ::IsDialogMessageA(m_hWnd, msg);
  }
  return FALSE;
}

LRESULT CDialog::OnWndMsgInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::OnWndMsgScriptStep(WPARAM, LPARAM) {
  if (!m_modal || m_modal->ended) return 0;
  const zrt::ui::DialogAction action = zrt::ui::NextDialogAction(m_hWnd);
  if (!action.scripted) m_modal->scripted = false;
  switch (action.kind) {
    case zrt::ui::DialogAction::Kind::Click:
      zrt::ui::ClickControl(action.control);
      break;
    case zrt::ui::DialogAction::Kind::Close:
      SendMessage(WM_CLOSE);
      break;
    case zrt::ui::DialogAction::Kind::Escape:
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      break;
  }
  if (m_modal && !m_modal->ended && m_hWnd) PostMessage(kScriptStep);
  return 0;
}

INT_PTR CDialog::DoModal() {
  zrt::ui::DialogTemplate dialog;
  std::string error;
  if (!zrt::ui::LoadDialogTemplate(m_nIDHelp, &dialog, &error)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  EnsureDialogClass();
  const zrt::ui::DialogFont font(dialog.pointSize, dialog.faceName);  // outlives the window
  ModalState state;
  m_modal = &state;

  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!CreateEx(dialog.exStyle, kDialogClass, dialog.caption.c_str(), dialog.style & ~WS_VISIBLE,
                PixelsX(dialog.x), PixelsY(dialog.y), PixelsX(dialog.cx), PixelsY(dialog.cy),
                (dialog.style & WS_CHILD) ? owner : nullptr, nullptr)) {
    m_modal = nullptr;
    return -1;
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
  for (const zrt::ui::DialogItem& item : dialog.items) {
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   item.style, PixelsX(item.x), PixelsY(item.y), PixelsX(item.cx),
                                   PixelsY(item.cy), m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                   AfxGetInstanceHandle(), nullptr);
    if (control) {
      ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
    }
  }
  HWND first = FirstTabStop(m_hWnd);
  if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first) ::SetFocus(first);

  const bool onScreen = zrt::ui::ActiveBackend() == zrt::ui::Backend::Display;
  if (!state.ended) {
    if (onScreen) {
      ShowWindow(SW_SHOW);
      SetForegroundWindow();
    } else {
      PostMessage(kScriptStep);
    }
    zrt::ui::RunModalLoop([&] { return state.ended || !::IsWindow(m_hWnd); });
  }
  if (!onScreen || std::getenv("ZRT_UI_TRANSCRIPT")) {
    RECT rect{};
    GetWindowRect(&rect);
    const int answer = state.result;
    zrt::ui::TranscriptEvent("dialog")
        .Add("template", static_cast<int>(m_nIDHelp))
        .Add("caption", m_hWnd ? zrt::ui::WindowTextOf(m_hWnd) : "")
        .AddObject("controls", ControlTexts(m_hWnd))
        .Add("width", static_cast<int>(rect.right - rect.left))
        .Add("height", static_cast<int>(rect.bottom - rect.top))
        .Add("answer", answer == IDOK ? std::string("IDOK")
                       : answer == IDCANCEL ? std::string("IDCANCEL") : std::to_string(answer))
        .Add("dontDisplay", state.checkValue)
        .Add("scripted", onScreen ? false : state.scripted)
        .Write();
  }
  if (m_hWnd) DestroyWindow();
  m_modal = nullptr;
  return state.result;
}

// --- data exchange ----------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
  return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  HWND control = exchange->PrepareCtrl(id);
  if (!control) return;
  if (exchange->m_bSaveAndValidate) {
    value = zrt::ui::WindowTextOf(control);
  } else {
    SetWindowTextA(control, value.c_str());
  }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
  HWND control = exchange->PrepareCtrl(id);
  if (!control) return;
  if (exchange->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  } else {
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
  // The transcript reports what the first check box's member holds when the dialog ends.
  auto* dialog = dynamic_cast<CDialog*>(exchange->m_pDlgWnd);
  if (dialog && dialog->m_modal) {
    if (!dialog->m_modal->checkId) dialog->m_modal->checkId = id;
    if (dialog->m_modal->checkId == id) dialog->m_modal->checkValue = value;
  }
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd) return;  // subclassed by an earlier exchange
  HWND window = exchange->PrepareCtrl(id);
  if (window) control.SubclassWindow(window);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
  if (!object) return FALSE;
  object->EndDialog(static_cast<int>(result));
  return TRUE;
}

int CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}
