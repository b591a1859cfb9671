// Framework side (framework.h), over the Win32 API alone, for both systems.
// The framework's CWinThread and CWinApp, the application's message filter (also inside the
// system's modal loops, through a message filter hook) and the modal loops of the framework.
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework_core.h"

namespace {

// Keeps the one application object and its thread, and runs the message loops on that thread. A
// message taken by PumpMessage, by a modal loop or by the system's own modal loops (through the
// hook) passes PreTranslateMessage first and is dispatched only if no window on its parent chain
// takes it. The first CWinApp constructed sets theApp and mainThreadId, and the thread checks here
// rest on them. WM_QUIT ends a nested loop and is posted again, so that the loops outside end too.
CWinApp* theApp = nullptr;
DWORD mainThreadId = 0;

// The executable's file name without folder and extension ("ZRTLauncher").
std::string ExecutableBaseName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return "Application";
    // A path that fits gives its length without the terminator, which is below the buffer size;
    // one that was cut gives the full size. With 260 bytes, 259 is a whole path and 260 means
    // another round with 520.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  // A leading dot is part of the name: ".tool" stays whole, while "app.old.exe" becomes "app.old".
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The system's modal loops (message boxes, dialog boxes) call the hook with each message
// before they dispatch it; the application's filter sees it there as in its own loops.
LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  // TRUE tells the system's loop that the message was taken, so it neither translates nor
  // dispatches it. A negative code must go straight to the next hook.
  if (code >= 0 && zrt::framework::FilterMessage(reinterpret_cast<MSG*>(lParam))) return TRUE;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

namespace zrt::framework {

bool IsMainThread() { return mainThreadId != 0 && GetCurrentThreadId() == mainThreadId; }

SIZE ScreenSize() {
  return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

BOOL FilterMessage(MSG* msg) {
  return theApp && IsMainThread() ? theApp->PreTranslateMessage(msg) : FALSE;
}

void InstallMessageFilterHook() {
  static HHOOK hook = nullptr;
  if (!hook) hook = SetWindowsHookExA(WH_MSGFILTER, MessageFilterHook, nullptr, GetCurrentThreadId());
}

bool HandleModalMessage(const MSG& message) {
  MSG msg = message;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
    return false;
  }
  if (!FilterMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

void RunModalLoop(const std::function<bool()>& ended) {
  MSG msg{};
  while (!ended()) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Asked again because PeekMessageA also delivers messages sent from other threads, and their
      // handlers may have ended the loop; WaitMessage could then block with nothing left to wake
      // it.
      if (!ended()) WaitMessage();
      continue;
    }
    if (!HandleModalMessage(msg)) return;
  }
}

bool WaitPumping(HANDLE event) {
  if (!IsMainThread()) return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
  for (;;) {
    // The result is WAIT_OBJECT_0 for the event and WAIT_OBJECT_0 + 1 for input in the queue;
    // anything else is a failure and gives false.
    const DWORD woken = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    MSG msg{};
    // The queue is emptied before the next wait, because that wait wakes only for input that
    // arrived since the queue was last looked at.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!HandleModalMessage(msg)) return false;
    }
  }
}

}  // namespace zrt::framework

// --- CWinThread ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_hThread(nullptr), m_nThreadID(0), m_msgCur{} {}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

BOOL CWinThread::PumpMessage() {
  if (GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;  // WM_QUIT, or -1: a failure
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  HWND mainWindow = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  // Walks from the message's window up through its parents, so a dialog sees the keys meant for
  // its controls. The main window is the last one asked; thread messages without a window go
  // through unfiltered.
  for (HWND window = msg->hwnd; window; window = GetParent(window)) {
    CWnd* owner = CWnd::FromHandlePermanent(window);
    if (owner && owner->PreTranslateMessage(msg)) return TRUE;
    if (window == mainWindow) break;
  }
  return FALSE;
}

// After Run, m_msgCur still holds the WM_QUIT, whose wParam is the exit code given to
// PostQuitMessage.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

// --- CWinApp ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_hInstance(nullptr),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL) {
  const std::string exeName = ExecutableBaseName();
  // Both names are heap copies owned by this object, and the destructor frees them; a replacement
  // string must come from the same allocator.
  m_pszExeName = _strdup(exeName.c_str());
  m_pszAppName = _strdup(appName ? appName : exeName.c_str());
  m_nThreadID = GetCurrentThreadId();
  if (!theApp) {
    theApp = this;
    mainThreadId = m_nThreadID;
    // From now on the system's modal loops of this thread pass the application's filter too.
    zrt::framework::InstallMessageFilterHook();
  }
}

CWinApp::~CWinApp() {
  std::free(const_cast<char*>(m_pszAppName));
  std::free(const_cast<char*>(m_pszExeName));
  if (theApp == this) theApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return CWinThread::Run(); }
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return theApp; }
CWinThread* AfxGetThread() { return zrt::framework::IsMainThread() ? theApp : nullptr; }
CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }

// Without an application object the box has no owner window and takes the executable's base name
// as its caption.
int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  if (theApp) return theApp->DoMessageBox(text, type, helpId);
  const std::string caption = ExecutableBaseName();
  return zrt::framework::ShowMessageBox(nullptr, text, caption.c_str(), type);
}
