// Framework side (framework.h), over the Win32 API alone, for both systems.
// The framework's run-time classes, message maps and CWnd.
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework_core.h"

// --- run-time classes ------------------------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                             nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

// Compares the addresses of the descriptors, not their names, so a class counts as derived from
// itself. A null base matches nothing, since the walk stops before it compares null.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

// --- message maps ----------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The null pfn of the single entry ends the entry loop in FindMessageEntry, and the null base
  // function ends the walk over the maps. Every map needs such a closing entry.
  static const AFX_MSGMAP_ENTRY noEntries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &noEntries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived map first and then its bases, and returns the first match, so a
// derived entry hides a base entry for the same message. Code and id count only for WM_COMMAND and
// WM_NOTIFY: an entry with ids 100 to 110 takes id 105 if its code is equal too. For other
// messages the first entry with that number wins.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  const bool routed = message == WM_COMMAND || message == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
      if (entry->nMessage != message) continue;
      if (!routed || (entry->nCode == code && id >= entry->nID && id <= entry->nLastID)) {
        return entry;
      }
    }
  }
  return nullptr;
}

// Command handlers are called with zero for both parameters; the id and code serve only to find
// the entry.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code) {
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(code), id);
  if (!entry) return FALSE;
  entry->pfn(this, 0, 0);
  return TRUE;
}

// --- CWnd ------------------------------------------------------------------------------------

namespace {

// Never destroyed, as the window records: windows may still go at exit.
std::map<HWND, CWnd*>& PermanentMap() {  // main thread
  static auto* map = new std::map<HWND, CWnd*>();
  return *map;
}
std::map<HWND, std::unique_ptr<CWnd>>& StandIns() {  // FromHandle of foreign windows
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>();
  return *map;
}
std::mutex standInsMutex;
thread_local std::vector<MSG> currentMessages;          // for CWnd::Default

// A framework-owned CWnd for a window that no object owns; it never destroys its window.
class StandInWnd : public CWnd {
 public:
  explicit StandInWnd(HWND window) { m_hWnd = window; }
  // Clearing the handle first keeps the base destructor from finding a window to destroy.
  ~StandInWnd() override { m_hWnd = nullptr; }
};

void ForgetStaleStandIns() {
  for (auto it = StandIns().begin(); it != StandIns().end();) {
    if (it->first != GetDesktopWindow() && !IsWindow(it->first)) {
      it = StandIns().erase(it);
    } else {
      ++it;
    }
  }
}

// Before PostNcDestroy, which may delete the object: no main-window pointer keeps it.
void ForgetAsMainWindow(CWnd* window) {
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == window) thread->m_pMainWnd = nullptr;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == window) app->m_pMainWnd = nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ZRT_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return 0;)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

// Destroys the window only while the permanent map still names this object as its owner. The
// derived parts are already gone here, so the messages sent during this DestroyWindow reach CWnd's
// own virtual methods, not the overrides. A class that needs its handlers to run must have its
// window destroyed before its destructor ends.
CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    ::DestroyWindow(m_hWnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto found = PermanentMap().find(window);
  return found == PermanentMap().end() ? nullptr : found->second;
}

CWnd* CWnd::FromHandle(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  if (CWnd* owner = FromHandlePermanent(window)) return owner;
  std::lock_guard<std::mutex> lock(standInsMutex);
  ForgetStaleStandIns();
  auto& standIn = StandIns()[window];
  if (!standIn) standIn = std::make_unique<StandInWnd>(window);
  return standIn.get();
}

// An object holds one window at a time, so this refuses when it already has one. From here on
// AfxWndProc finds the object through the map.
BOOL CWnd::Attach(HWND window) {
  if (!window || m_hWnd) return FALSE;
  m_hWnd = window;
  PermanentMap()[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) PermanentMap().erase(window);
  m_hWnd = nullptr;
  return window;
}

// The object is attached before the procedure is exchanged, because AfxWndProc looks up the owner
// with the first message it gets. PreSubclassWindow therefore runs with m_hWnd set but before
// messages are routed to the object.
BOOL CWnd::SubclassWindow(HWND window) {
  if (!IsWindow(window) || !Attach(window)) return FALSE;
  PreSubclassWindow();
  auto previous = reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(
      SetWindowLongA(window, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(&AfxWndProc)))));
  // AfxWndProc must not become its own m_pfnSuper: DefWindowProc would call back into it, and an
  // unhandled message would recurse without end.
  if (previous != &AfxWndProc) m_pfnSuper = previous;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // The old procedure goes back while m_hWnd is still known; Detach clears the handle and returns
  // it to the caller, who then has the window.
  SetWindowLongA(m_hWnd, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(m_pfnSuper)));
  m_pfnSuper = nullptr;
  return Detach();
}

// Turns the rectangle's edges into position and size, so {10, 20, 110, 50} gives a window of 100
// by 30 at (10, 20). For a child window the menu argument carries the control id, hence the cast.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, CCreateContext* context) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  parent ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  parent ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  // The initializer follows the member order of CREATESTRUCT, where height comes before width and
  // y before x. PreCreateWindow may change any of these fields, and the creation below reads them
  // from cs instead of from the parameters.
  CREATESTRUCT cs{param, AfxGetInstanceHandle(), idOrMenu, parent, height, width, y, x,
                  static_cast<LONG>(style), windowName, className, exStyle};
  if (!PreCreateWindow(cs)) {
    ForgetAsMainWindow(this);
    PostNcDestroy();  // last: it may delete the object
    return FALSE;
  }
  bool attached = false;
  HWND window = nullptr;
  {
    // The object takes the window over before its first message.
    const zrt::framework::CreationHook hook(this);
    window = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                             static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Asked of the guard, which lives on this stack, and not of the object, which may have been
    // deleted during a refused creation.
    attached = hook.Attached();
  }
  // A window that came to exist and was refused (WM_NCCREATE or WM_CREATE) has been through
  // WM_NCDESTROY, so PostNcDestroy has run and the object may be gone: nothing of it is used.
  // A window that never came to exist sends nothing, so its end is run here.
  // A window made without its object (the hook could not be set) is not the object's to keep.
  if (!attached) {
    if (window) ::DestroyWindow(window);
    ForgetAsMainWindow(this);
    PostNcDestroy();  // last: it may delete the object
    return FALSE;
  }
  return window ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
  HWND window = m_hWnd;
  if (!window) return FALSE;
  return ::DestroyWindow(window);  // the object may be gone after this (PostNcDestroy)
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Splits messages three ways: commands by id and code, notifications by the sender's id and code,
// and the rest by message number alone. The result is written only when a handler took the
// message; a handled WM_COMMAND yields 0. FALSE makes WindowProc pass the message to the earlier
// window procedure.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT value = 0;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    handled = OnCommand(wParam, lParam);
  } else if (message == WM_NOTIFY) {
    handled = OnNotify(wParam, lParam, &value);
  } else if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0)) {
    value = entry->pfn(this, wParam, lParam);
    handled = TRUE;
  }
  if (handled && result) *result = value;
  return handled;
}

// Calls the procedure that the window had before it was subclassed. For a system control this is
// where its built-in behaviour lives, so a message must reach it unless a handler replaces that
// behaviour.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

// The map is searched with the code and id from the NMHDR, and the handler gets the header through
// lParam. Its return value goes back to the control that sent the notification.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  const AFX_MSGMAP_ENTRY* entry =
      FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
  if (!entry) return FALSE;
  const LRESULT value = entry->pfn(this, 0, lParam);
  if (result) *result = value;
  return TRUE;
}

BOOL CWnd::OnCmdMsg(UINT id, int code) {
  if (CCmdTarget::OnCmdMsg(id, code)) return TRUE;
  // Commands that no window takes go to the application, as the framework routes them.
  CWinApp* app = AfxGetApp();
  // The comparison keeps a window from passing the command on to itself should it also be the
  // application object.
  return app && static_cast<CCmdTarget*>(app) != this ? app->OnCmdMsg(id, code) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
// Uses nothing of the object: an override may delete it first and then call this.
void CWnd::PostNcDestroy() {}

// The order matters. Default needs m_hWnd and m_pfnSuper, so it runs before Detach. Detach comes
// before PostNcDestroy, so that an override that deletes the object leaves the destructor no
// window to destroy a second time.
void CWnd::OnNcDestroy() {
  ForgetAsMainWindow(this);
  Default();
  Detach();
  PostNcDestroy();  // last: it may delete the object
}

// Replays the message that this thread is handling now, with its original parameters, to the
// earlier procedure. Handlers can nest, so the last entry is the current one; outside a message
// there is nothing to replay and the result is 0.
LRESULT CWnd::Default() {
  if (currentMessages.empty()) return 0;
  const MSG msg = currentMessages.back();
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// Finds the object by its handle and records the message for Default while the object's WindowProc
// runs. A message sent from inside a handler enters here again and pushes its own entry, so each
// pop uncovers the outer message.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* owner = CWnd::FromHandlePermanent(window);
  if (!owner) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_SHOWWINDOW && wParam) zrt::framework::NoteWindowShown(window);
  if (message == WM_NCDESTROY) zrt::framework::ForgetWindow(window);
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  currentMessages.push_back(msg);
  const LRESULT result = owner->WindowProc(message, wParam, lParam);
  // The owner may have deleted itself in WindowProc, as at WM_NCDESTROY, so nothing of it may be
  // touched from here on.
  currentMessages.pop_back();
  return result;
}

// --- the creation hook ------------------------------------------------------------------------

namespace zrt::framework {
namespace {
thread_local CreationHook* currentCreation = nullptr;  // innermost CreateEx of the thread

bool IsInputMethodWindow(HWND window) {
  // Longer class names are cut to seven characters, which is enough: a cut name still has seven
  // and cannot equal "IME".
  char name[8] = "";
  if (!GetClassNameA(window, name, sizeof name)) return false;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(name) == "IME";
}
}  // namespace

// HCBT_CREATEWND comes before the window's first message (WM_GETMINMAXINFO, WM_NCCREATE):
// the object is attached and the window subclassed to AfxWndProc then, as the framework does.
// Only the first window made is the object's; the windows that its creation makes (children
// made in WM_CREATE) have creation hooks of their own or none. The input method window that the
// system makes for a thread's first top-level window is never the object's.
LRESULT CALLBACK CreationHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  // A hook procedure gets no context argument, so the guard that is at work is found through the
  // thread's pointer.
  CreationHook* creation = currentCreation;
  if (code == HCBT_CREATEWND && creation && creation->window_ &&
      !IsInputMethodWindow(reinterpret_cast<HWND>(wParam))) {
    CWnd* object = creation->window_;
    // Cleared before anything else happens, so that windows made while this one is being created
    // do not claim the object too.
    creation->window_ = nullptr;
    HWND window = reinterpret_cast<HWND>(wParam);
    // Attach fails when the object already has a window. attached_ then stays false, and CreateEx
    // and DoModal destroy the window just made.
    if (object->Attach(window)) {
      creation->attached_ = true;
      object->m_pfnSuper = reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(SetWindowLongA(
          window, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(&AfxWndProc)))));
    }
  }
  // With nested guards several hooks are set on the thread, and this call runs HookProc again for
  // the same window. That second run finds window_ already null and takes nothing.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// If the hook cannot be set, hook_ is null and no window is ever attached, which the maker sees
// from Attached(). The guard in force before is remembered, so a CreateEx inside a WM_CREATE
// handler can have its own.
CreationHook::CreationHook(CWnd* window)
    : hook_(SetWindowsHookExA(WH_CBT, &CreationHook::HookProc, nullptr, GetCurrentThreadId())),
      previous_(currentCreation),
      window_(window) {
  currentCreation = this;
}

CreationHook::~CreationHook() {
  // Guards must end in the reverse order of their making, as locals do, since each one puts back
  // the guard it found.
  currentCreation = previous_;
  if (hook_) UnhookWindowsHookEx(hook_);
}

}  // namespace zrt::framework

// Returns only after the window has handled the message, which may include its destruction and the
// deletion of this object; PostMessage below only queues it.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::IsDialogMessage(LPMSG msg) { return ::IsDialogMessageA(m_hWnd, msg); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowTextA(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR text, int size) const { return ::GetWindowTextA(m_hWnd, text, size); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  return ::SetTimer(m_hWnd, id, elapse, timerProc);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// --- window classes --------------------------------------------------------------------------

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex namesMutex;
  static std::set<std::string> names;  // the returned pointers stay valid for the process
  char name[96];
  // The name is built from all the arguments, so equal requests share one class: style 3 with null
  // handles gives "Afx:3:0:0:0".
  std::snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", classStyle,
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(cursor)),
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(background)),
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(icon)));
  // Held to the end, so that two threads asking for the same class cannot both find it absent and
  // register it twice.
  std::lock_guard<std::mutex> lock(namesMutex);
  // A set does not move its elements when others are added, so this reference and the returned
  // pointer stay good. A name already present gives the stored string.
  const std::string& kept = *names.insert(name).first;
  WNDCLASSA existing{};
  if (!GetClassInfoA(AfxGetInstanceHandle(), kept.c_str(), &existing)) {
    // DefWindowProcA serves as the class procedure because the creation hook puts AfxWndProc over
    // it for each CWnd and keeps it as m_pfnSuper, where unhandled messages end.
    WNDCLASSA windowClass{classStyle, &DefWindowProcA, 0,      0,      AfxGetInstanceHandle(),
                          icon,       cursor,          background, nullptr, kept.c_str()};
    RegisterClassA(&windowClass);
  }
  return kept.c_str();
}
