// Modal dialogs from templates: the dialog window class, CDialog with DoModal and data
// exchange, and the unattended dialog that follows the script.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "controls.h"
#include "dialog_template.h"
#include "framework.h"
#include "ui_core.h"

namespace {

// The dialog's own step through the script (unattended mode), posted so that every action
// runs from the modal loop, as the user's would.
const UINT kScriptStep = 0x7FF0;

// Base units of the 8-point dialog font: 6 x 13 pixels.
const int kBaseUnitX = 6;
const int kBaseUnitY = 13;
// Dialog units are quarters of the base width and eighths of the base height. Division truncates:
// 50 units across give 75 pixels, and 14 units down give 22, from 22.75.
int PixelsX(int units) { return units * kBaseUnitX / 4; }
int PixelsY(int units) { return units * kBaseUnitY / 8; }

// The system's own class name for dialogs, which lets code that looks windows up by class
// recognise them.
const char kDialogClass[] = "#32770";

// The dialog class's procedure: what DefDlgProc does for the messages the launcher's dialogs
// rely on. The close box is Cancel.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // Closing takes the same route as the Cancel button, so an OnCancel override sees it too.
      // The window is not destroyed here; DoModal does that once its loop has ended.
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area, so erasing first would only add flicker.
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
  // The controls' classes have to exist before DoModal creates the template's items.
  zrt::ui::EnsureControlClasses();
}

// Finds the control that gets the focus at the start: the first child, in the order of the
// record's list, that is a tab stop, visible and enabled. Null when there is none.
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
  // A window without a record gives an empty list, so DoModal can call this after the dialog's
  // window has gone.
  if (const zrt::ui::WindowRecord* record = zrt::ui::FindWindowRecord(dialog)) {
    for (HWND child : record->children) {
      texts.emplace_back(std::to_string(GetDlgCtrlID(child)), zrt::ui::WindowTextOf(child));
    }
  }
  return texts;
}

// The dialog as the terminal front end prints it: each control's id and text, a text of
// several lines indented under its first.
std::string TerminalForm(HWND dialog) {
  std::string form = "+-- " + zrt::ui::WindowTextOf(dialog) + " (dialog) --\n";
  for (const auto& [id, text] : ControlTexts(dialog)) {
    const std::string label = "| [" + id + "] ";
    std::string shown = label;
    for (size_t i = 0; i < text.size(); ++i) {
      // Carriage returns are dropped, so line ends in the form \r\n print as one break.
      if (text[i] == '\r') continue;
      shown += text[i];
      // Later lines are padded to the label's width: "| [1001] " has 9 characters, so they start
      // with a bar and 8 spaces. A line break at the very end gets no padding, as no text follows
      // it.
      if (text[i] == '\n' && i + 1 < text.size()) shown += "|" + std::string(label.size() - 1, ' ');
    }
    if (shown.back() != '\n') shown += '\n';
    form += shown;
  }
  return form + "+-- type click <id>, escape or close: ";
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks only has no first character to start from; it becomes empty here, before substr
  // would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

struct CDialog::ModalState {
  // Set by EndDialog and watched by DoModal's loop, which is how a handler ends the dialog.
  bool ended = false;
  // Cancel is the answer when the window is destroyed without a call to EndDialog.
  int result = IDCANCEL;
  bool scripted = true;
  bool shownOnTerminal = false;
  int checkId = 0;      // the check box that DDX_Check exchanged first
  int checkValue = 0;   // its last exchanged value
  // Owned by DoModal; the controls only borrow it.
  HFONT font = nullptr;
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
  // Puts the members' values into the controls. An override that skips the base method starts with
  // the template's own texts.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  // The members are filled from the controls while the window still exists; after DoModal returns,
  // only the members are left.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  // Outside DoModal there is no loop to end, so the call does nothing.
  if (!m_modal) return;
  m_modal->ended = true;
  m_modal->result = result;
  // The window is only hidden: the handler that called this may still use it, and DoModal reads
  // its texts for the transcript before destroying it.
  if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // The range covers key down, key up and character messages. IsDialogMessage handles keys such as
  // Tab and Enter; a true result means the message is used up and must not be dispatched.
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_CHAR) {
    return ::IsDialogMessageA(m_hWnd, msg);
  }
  return FALSE;
}

LRESULT CDialog::OnWndMsgInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::OnWndMsgScriptStep(WPARAM, LPARAM) {
  // A step may still be in the queue after the dialog has ended, and must not use up a script line
  // meant for a later window.
  if (!m_modal || m_modal->ended) return 0;
  if (zrt::ui::TerminalFrontEnd() && !m_modal->shownOnTerminal) {
    m_modal->shownOnTerminal = true;
    zrt::ui::TerminalShow(TerminalForm(m_hWnd));
  }
  int lineNumber = 0;
  const std::optional<std::string> line = zrt::ui::NextScriptLine(&lineNumber);
  const std::string action = line ? Trimmed(*line) : "";
  HWND clicked = nullptr;
  if (action.rfind("click ", 0) == 0) {
    char* end = nullptr;
    // The whole rest has to be a number: "click 1" looks for control 1, while "click 1x" stops at
    // the x and leaves clicked null, as an unknown id does.
    const long id = std::strtol(action.c_str() + 6, &end, 10);
    if (end && !*end) clicked = ::GetDlgItem(m_hWnd, static_cast<int>(id));
  }
  if (clicked) {
    zrt::ui::ClickControl(clicked);
  } else if (action == "close") {
    SendMessage(WM_CLOSE);
  } else {
    // No line left, or one that fits no action of a dialog: Escape, unscripted.
    if (line) zrt::ui::ReportUnfitScriptLine(lineNumber, *line, "dialog");
    if (action != "escape") m_modal->scripted = false;
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  }
  // One step handles one line and posts the next, so messages caused by the action have their turn
  // in between. An action that ended the dialog stops the chain.
  if (m_modal && !m_modal->ended && m_hWnd) PostMessage(kScriptStep);
  return 0;
}

// Builds the dialog from its template, runs a message loop until EndDialog is called or the window
// goes, then cleans up. Returns the value given to EndDialog, or -1 when the template can't be
// loaded or the window can't be created.
INT_PTR CDialog::DoModal() {
  zrt::ui::DialogTemplate dialog;
  std::string error;
  if (!zrt::ui::LoadDialogTemplate(m_nIDHelp, &dialog, &error)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  EnsureDialogClass();
  ModalState state;
  // The state lives on this stack frame, so m_modal is valid only while DoModal runs and is
  // cleared on the ways out below.
  m_modal = &state;
  LOGFONTA font{};
  // Negative, so it sets the character height without the internal leading. For 8 points: 768 plus
  // 36 is 804, divided by 72 gives 11, from 10.67.
  font.lfHeight = -(dialog.pointSize * 96 + 36) / 72;  // points at 96 pixels per inch, rounded
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // The structure was zeroed, so copying at most one character less than the field holds leaves it
  // terminated.
  dialog.faceName.copy(font.lfFaceName, LF_FACESIZE - 1);
  state.font = CreateFontIndirectA(&font);

  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // Created hidden even if the template says visible, so it doesn't appear before its controls are
  // made and filled.
  if (!CreateEx(dialog.exStyle, kDialogClass, dialog.caption.c_str(), dialog.style & ~WS_VISIBLE,
                PixelsX(dialog.x), PixelsY(dialog.y), PixelsX(dialog.cx), PixelsY(dialog.cy),
                (dialog.style & WS_CHILD) ? owner : nullptr, nullptr)) {
    DeleteObject(state.font);
    m_modal = nullptr;
    return -1;
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  for (const zrt::ui::DialogItem& item : dialog.items) {
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   item.style, PixelsX(item.x), PixelsY(item.y), PixelsX(item.cx),
                                   PixelsY(item.cy), m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                   AfxGetInstanceHandle(), nullptr);
    if (control) ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  HWND first = FirstTabStop(m_hWnd);
  // Sent only now, because the data exchange in OnInitDialog looks the controls up by id. A
  // handler that returns FALSE has set the focus itself.
  if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first) ::SetFocus(first);

  const bool onScreen = zrt::ui::ActiveBackend() == zrt::ui::Backend::Display;
  // OnInitDialog may already have ended the dialog; then it is neither shown nor run.
  if (!state.ended) {
    if (onScreen) {
      ShowWindow(SW_SHOW);
      SetForegroundWindow();
    } else {
      PostMessage(kScriptStep);
    }
    zrt::ui::RunModalLoop([&] { return state.ended || !::IsWindow(m_hWnd); });
  }
  // Has to come before DestroyWindow, since the texts and size are read from the window. On a
  // display it is written only when the environment variable is set.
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
  // The window goes before the font, because its controls hold the font handle until they are
  // destroyed.
  if (m_hWnd) DestroyWindow();
  DeleteObject(state.font);
  m_modal = nullptr;
  return state.result;
}

// --- data exchange ----------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
  return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  HWND control = exchange->PrepareCtrl(id);
  // A missing control is skipped and leaves the member as it was, in both directions.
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
    // An id of 0 means none was recorded yet. If 1005 is exchanged first and 1006 after it, only
    // 1005 counts, and each later exchange of it updates the value.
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
  // Works only for a window that belongs to a CDialog object; for others it returns FALSE and
  // changes nothing.
  auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
  if (!object) return FALSE;
  object->EndDialog(static_cast<int>(result));
  return TRUE;
}

int CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  // ButtonProc stores each value other than BST_CHECKED as unchecked.
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control reads as unchecked.
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}
