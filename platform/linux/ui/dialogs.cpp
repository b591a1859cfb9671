// Modal dialogs from templates: CDialog with DoModal and data exchange over the layer's dialog
// class, and the unattended dialog that follows the script.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "controls.h"
#include "dialog_font.h"
#include "dialog_manager.h"
#include "message_box.h"
#include "dialog_template.h"
#include "framework.h"
#include "ui_core.h"
#include "unattended.h"

namespace {

// The dialog's own step through the script (unattended mode), posted so that every action
// runs from the modal loop, as the user's would.
const UINT kScriptStep = 0x7FF0;

// Pairs of control id and current text, in the order of the record's children; empty when the
// dialog's window is gone.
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

// State of one DoModal call. It lives on that call's stack and m_modal points to it meanwhile, so
// a null m_modal means that no modal run is under way. The result starts as IDCANCEL, which is the
// answer when the window is destroyed without EndDialog.
struct CDialog::ModalState {
  bool ended = false;
  int result = IDCANCEL;
  // Turns false at the first action that did not come from the script and stays false.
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

// Fills the controls from the members. Returning TRUE lets DoModal put the focus on the first tab
// stop; an override that sets the focus itself returns FALSE.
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

// Records the answer and hides the window but does not destroy it: DoModal still reads its texts
// and size for the transcript, then destroys it. Called during WM_INITDIALOG, it keeps the dialog
// from being shown at all.
void CDialog::EndDialog(int result) {
  if (!m_modal) return;
  m_modal->ended = true;
  m_modal->result = result;
  if (m_hWnd) ShowWindow(SW_HIDE);
}

// DoDataExchange serves both directions: TRUE reads the controls into the members, FALSE writes
// the members to the controls.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // The range covers WM_KEYDOWN, WM_KEYUP and WM_CHAR, so Tab, Enter and Escape get their dialog
  // meaning before normal dispatch.
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_CHAR) {
    return ::IsDialogMessageA(m_hWnd, msg);
  }
  return FALSE;
}

LRESULT CDialog::OnWndMsgInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Performs one action and posts the next step, so messages caused by the action can be handled in
// between.
LRESULT CDialog::OnWndMsgScriptStep(WPARAM, LPARAM) {
  // A step may still be queued when the dialog ends.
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
  // Checked again because the action itself may have ended the dialog or destroyed its window.
  if (m_modal && !m_modal->ended && m_hWnd) PostMessage(kScriptStep);
  return 0;
}

// Returns -1 when the template cannot be loaded or the window cannot be created, otherwise the
// value given to EndDialog. The order is fixed: window, controls, WM_INITDIALOG, showing, loop,
// transcript, destruction.
INT_PTR CDialog::DoModal() {
  zrt::ui::DialogTemplate dialog;
  std::string error;
  if (!zrt::ui::LoadDialogTemplate(m_nIDHelp, &dialog, &error)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  zrt::ui::EnsureDialogClass();
  const zrt::ui::DialogFont font(dialog.pointSize, dialog.faceName);  // outlives the window
  // Set before the window exists, since handlers that run during creation and initialization may
  // already call EndDialog or exchange data.
  ModalState state;
  m_modal = &state;

  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // Created without WS_VISIBLE, whatever the template says, so that the dialog appears complete.
  // Units become pixels here: 186 x 95 units give 186 * 6 / 4 = 279 by 95 * 13 / 8 = 154 pixels,
  // rounded down.
  if (!CreateEx(dialog.exStyle, zrt::ui::kDialogClass, dialog.caption.c_str(),
                dialog.style & ~WS_VISIBLE, zrt::ui::DialogPixelsX(dialog.x),
                zrt::ui::DialogPixelsY(dialog.y), zrt::ui::DialogPixelsX(dialog.cx),
                zrt::ui::DialogPixelsY(dialog.cy),
                (dialog.style & WS_CHILD) ? owner : nullptr, nullptr)) {
    m_modal = nullptr;
    return -1;
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
  // The controls must exist before WM_INITDIALOG, whose handler exchanges data with them by id.
  for (const zrt::ui::DialogItem& item : dialog.items) {
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   item.style, zrt::ui::DialogPixelsX(item.x),
                                   zrt::ui::DialogPixelsY(item.y), zrt::ui::DialogPixelsX(item.cx),
                                   zrt::ui::DialogPixelsY(item.cy), m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                   AfxGetInstanceHandle(), nullptr);
    if (control) {
      ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
    }
  }
  HWND first = zrt::ui::FirstTabStop(m_hWnd);
  if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first) ::SetFocus(first);

  const bool onScreen = zrt::ui::ActiveBackend() == zrt::ui::Backend::Display;
  if (!state.ended) {
    if (onScreen) {
      ShowWindow(SW_SHOW);
      SetForegroundWindow();
    } else {
      PostMessage(kScriptStep);
    }
    // The second condition ends the loop when the window was destroyed without EndDialog.
    zrt::ui::RunModalLoop([&] { return state.ended || !::IsWindow(m_hWnd); });
  }
  // Written before DestroyWindow, while the controls still have their texts. On a display it is
  // written only if the variable is set.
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
  // The state is about to go out of scope; from here on EndDialog does nothing.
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

// Without such a control the member keeps its value and nothing is recorded.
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
  // The first id exchanged claims the record, and 0 means none has yet. Both directions update it:
  // a member of 0 is recorded at initialization, and if the user ticks the box, OK records 1 while
  // Cancel, which saves nothing, leaves 0.
  if (dialog && dialog->m_modal) {
    if (!dialog->m_modal->checkId) dialog->m_modal->checkId = id;
    if (dialog->m_modal->checkId == id) dialog->m_modal->checkValue = value;
  }
}

// Attaches the CWnd to its control on the first exchange, whichever direction that has.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd) return;  // subclassed by an earlier exchange
  HWND window = exchange->PrepareCtrl(id);
  if (window) control.SubclassWindow(window);
}
