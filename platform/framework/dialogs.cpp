// Framework side (framework.h), over the Win32 API alone, for both systems.
// CDialog: modal dialogs from the system's dialog templates, with data exchange, and the
// unattended dialog that follows the script.
#include <cstring>
#include <string>
#include <vector>

#include "framework_core.h"

namespace {

using zrt::framework::DialogAction;

// The dialog's own step through the script (unattended mode), posted so that every action
// runs from the modal loop, as the user's would.
const UINT kScriptStep = 0x7FF0;

// The window's messages come to AfxWndProc (the dialog is subclassed at its creation), and the
// dialog class's procedure hands what the object leaves to this one: it leaves everything to
// the dialog manager's default processing.
INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A copy of an RT_DIALOG resource (DLGTEMPLATE or DLGTEMPLATEEX), aligned as the system wants
// it, made hidden: the dialog shows itself once it is ready, and never in unattended mode.
class DialogTemplate {
 public:
  explicit DialogTemplate(UINT id) {
    const LPCTSTR name = MAKEINTRESOURCE(id);
    HINSTANCE module = AfxFindResourceHandle(name, RT_DIALOG);
    HRSRC resource = FindResourceA(module, name, RT_DIALOG);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    if (!bytes || size < sizeof(DWORD) * 4) return;
    // Rounded up to whole DWORDs without an addition that could wrap.
    words_.resize(size / sizeof(DWORD) + (size % sizeof(DWORD) ? 1 : 0));
    std::memcpy(words_.data(), bytes, static_cast<size_t>(size));
    // DLGTEMPLATEEX: dlgVer 1, signature 0xFFFF, helpID, exStyle, style; else style first.
    const WORD* header = reinterpret_cast<const WORD*>(words_.data());
    DWORD& style = header[0] == 1 && header[1] == 0xFFFF ? words_[3] : words_[0];
    style &= ~static_cast<DWORD>(WS_VISIBLE);
  }

  bool Loaded() const { return !words_.empty(); }
  LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

 private:
  std::vector<DWORD> words_;
};

std::vector<std::pair<std::string, std::string>> ControlTexts(HWND dialog) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (HWND child : zrt::framework::ChildrenOf(dialog)) {
    texts.emplace_back(std::to_string(GetDlgCtrlID(child)), zrt::framework::WindowTextOf(child));
  }
  return texts;
}

// The owner is disabled while the dialog is up, and enabled again before the dialog goes, so
// that the system gives it back the activation.
class DisabledOwner {
 public:
  explicit DisabledOwner(HWND owner)
      : owner_(owner && IsWindowEnabled(owner) ? owner : nullptr) {
    if (owner_) EnableWindow(owner_, FALSE);
  }
  ~DisabledOwner() { Restore(); }
  DisabledOwner(const DisabledOwner&) = delete;
  DisabledOwner& operator=(const DisabledOwner&) = delete;
  void Restore() {
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    owner_ = nullptr;
  }

 private:
  HWND owner_;
};

}  // namespace

struct CDialog::ModalState {
  bool ended = false;
  int result = IDCANCEL;
  bool scripted = true;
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
  const DialogAction action = zrt::framework::NextDialogAction(m_hWnd);
  if (!action.scripted) m_modal->scripted = false;
  switch (action.kind) {
    case DialogAction::Kind::Click:
      zrt::framework::ClickControl(action.control);
      break;
    case DialogAction::Kind::Close:
      SendMessage(WM_CLOSE);
      break;
    case DialogAction::Kind::Escape:
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      break;
  }
  if (m_modal && !m_modal->ended && m_hWnd) PostMessage(kScriptStep);
  return 0;
}

INT_PTR CDialog::DoModal() {
  const DialogTemplate dialog(m_nIDHelp);
  if (!dialog.Loaded()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  ModalState state;
  m_modal = &state;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  DisabledOwner disabledOwner(owner);
  HWND window = nullptr;
  bool attached = false;
  {
    // The object takes the dialog over before its first message; WM_INITDIALOG comes to
    // OnInitDialog before CreateDialogIndirectParamA returns.
    const zrt::framework::CreationHook hook(this);
    window = CreateDialogIndirectParamA(AfxGetInstanceHandle(), dialog.Get(), owner, DialogProc, 0);
    attached = hook.Attached();
  }
  if (!window || !attached) {  // a dialog made without its object is not shown
    if (window) ::DestroyWindow(window);
    m_modal = nullptr;
    return -1;
  }

  const bool onScreen = !zrt::framework::Unattended();
  if (!state.ended) {
    if (onScreen) {
      ShowWindow(SW_SHOW);
      SetForegroundWindow();
    } else {
      PostMessage(kScriptStep);
    }
    zrt::framework::RunModalLoop([&] { return state.ended || !::IsWindow(window); });
  }
  RECT rect{};
  if (m_hWnd) GetWindowRect(&rect);
  const int answer = state.result;
  zrt::framework::TranscriptEvent event("dialog");
  event.Add("template", static_cast<int>(m_nIDHelp))
      .Add("caption", m_hWnd ? zrt::framework::WindowTextOf(m_hWnd) : "")
      .AddObject("controls", m_hWnd ? ControlTexts(m_hWnd)
                                    : std::vector<std::pair<std::string, std::string>>())
      .Add("width", static_cast<int>(rect.right - rect.left))
      .Add("height", static_cast<int>(rect.bottom - rect.top))
      .Add("answer", answer == IDOK ? std::string("IDOK")
                     : answer == IDCANCEL ? std::string("IDCANCEL") : std::to_string(answer));
  for (const auto& [name, value] : TranscriptFields()) event.Add(name.c_str(), value);
  event.Add("scripted", onScreen ? false : state.scripted).Write();
  disabledOwner.Restore();
  m_modal = nullptr;  // before the window goes: PostNcDestroy may delete the object
  if (m_hWnd) DestroyWindow();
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
    value = zrt::framework::WindowTextOf(control);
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
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd) return;  // subclassed by an earlier exchange
  HWND window = exchange->PrepareCtrl(id);
  if (window) control.SubclassWindow(window);
}
