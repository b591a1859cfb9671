// The framework's CWinThread and CWinApp, the application's message filter and the modal loop
// that every box and dialog of the main thread runs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "framework.h"
#include "window_core.h"

namespace {

// The first CWinApp constructed sets this and its own destructor clears it. The message filter and
// the Afx functions below therefore need to cope with null outside that lifetime.
CWinApp* theApp = nullptr;
HHOOK applicationFilter = nullptr;

// The application's PreTranslateMessage in every modal loop of the main thread (message boxes,
// dialogs), which pass each message to the thread's WH_MSGFILTER hooks.
LRESULT CALLBACK ApplicationFilter(int code, WPARAM wParam, LPARAM lParam) {
  // A negative code goes straight to the next hook, as the hook contract demands. TRUE marks the
  // message as consumed, and RunModalLoop then neither translates nor dispatches it.
  if (code >= 0 && theApp && theApp->PreTranslateMessage(reinterpret_cast<MSG*>(lParam))) {
    return TRUE;
  }
  return CallNextHookEx(applicationFilter, code, wParam, lParam);
}

// The executable's file name without folder and extension ("ZRTLauncher").
std::string ExecutableBaseName() {
  char path[4096];
  // readlink writes no terminator, so one byte of the buffer is held back for the one added below.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "Application";
  path[length] = '\0';
  std::string name = path;
  // Without a slash, find_last_of gives npos and adding 1 wraps to 0, which keeps the whole
  // string.
  name = name.substr(name.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  // Just the last extension goes: "tool.x.bin" becomes "tool.x". A leading dot is no extension, so
  // ".tool" stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

namespace zrt::ui {


// Works through the queue one message at a time and asks ended() before each, so a handler that
// closes the box stops the loop before the next message is taken.
void RunModalLoop(const std::function<bool()>& ended) {
  MSG msg{};
  while (!ended()) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Asked again right before blocking: had the condition become true since the last check,
      // WaitMessage could sleep with nothing left to wake it.
      if (!ended()) WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit message off the queue. Without posting it again, the
      // outer Run would keep waiting and the exit code would be lost. The loop returns here even
      // though ended() may still be false.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      return;
    }
    if (!CallMsgFilterA(&msg, MSGF_DIALOGBOX)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

}  // namespace zrt::ui

// --- CWinThread ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_hThread(nullptr), m_nThreadID(0), m_msgCur{} {}

BOOL CWinThread::InitInstance() { return FALSE; }

// PumpMessage yields FALSE on WM_QUIT, which leaves that message in m_msgCur. ExitInstance then
// reads the exit code from its wParam, so nothing may overwrite m_msgCur in between.
int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

BOOL CWinThread::PumpMessage() {
  if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

// Offers the message to the target window's CWnd and then to each parent's, ending after the main
// window. Handles without a permanent CWnd are passed over. A message with no window skips the
// loop and gives FALSE, so it is dispatched normally.
BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  HWND mainWindow = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  for (HWND window = msg->hwnd; window; window = GetParent(window)) {
    CWnd* owner = CWnd::FromHandlePermanent(window);
    if (owner && owner->PreTranslateMessage(msg)) return TRUE;
    if (window == mainWindow) break;
  }
  return FALSE;
}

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
  // Both names are heap copies owned by this object, because exeName ends with the constructor.
  // The destructor releases them with free, so a replacement must come from strdup or malloc as
  // well.
  m_pszExeName = strdup(exeName.c_str());
  m_pszAppName = strdup(appName ? appName : exeName.c_str());
  if (!theApp) {
    theApp = this;
    // The hook belongs to the constructing thread, so the application object has to be created on
    // the thread that runs the modal loops.
    applicationFilter =
        SetWindowsHookExA(WH_MSGFILTER, ApplicationFilter, nullptr, GetCurrentThreadId());
  }
}

CWinApp::~CWinApp() {
  std::free(const_cast<char*>(m_pszAppName));
  std::free(const_cast<char*>(m_pszExeName));
  // An application that was not the registered one must leave the pointer and the hook in place,
  // since they serve another object.
  if (theApp == this) {
    theApp = nullptr;
    if (applicationFilter) UnhookWindowsHookEx(applicationFilter);
    applicationFilter = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return CWinThread::Run(); }
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// The main window, when there is one, becomes the owner of the box. The third parameter, the help
// id, is ignored.
int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  HWND owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  return MessageBoxA(owner, prompt, m_pszAppName, type);
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return theApp; }
// Other threads get null even while an application exists, and so AfxGetMainWnd gives them null
// too.
CWinThread* AfxGetThread() { return zrt::ui::IsMainThread() ? theApp : nullptr; }
CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  // While an application exists, the box gets its main window as owner and its name as caption.
  // Otherwise it has no owner and carries the executable's name.
  if (theApp) return theApp->DoMessageBox(text, type, helpId);
  const std::string caption = ExecutableBaseName();
  return MessageBoxA(nullptr, text, caption.c_str(), type);
}
