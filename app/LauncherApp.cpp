#include "app/LauncherApp.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainWnd.h"
#include "app/PumpPendingMessages.h"
#include "app/SplashWnd.h"
#include "detection/DetectionLibrary.h"
#include "text/text.h"

namespace {

const UINT kWatchdogTickMilliseconds = 2000;
const WORD kSplashBitmapId = 5000;
// The longest path the system knows at all; a module name that does not fit is refused.
const DWORD kLongestPath = 32768;

// The launcher's own file name, whatever its length; false with the error when it cannot be
// had whole. A cut name would name an ancestor folder.
bool OwnFileName(std::string& name, DWORD& error) {
  for (DWORD size = MAX_PATH;; size = std::min(size * 2, kLongestPath)) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer.data(), size);
    if (length == 0) {
      error = GetLastError();
      return false;
    }
    if (length < size) {
      name.assign(buffer.data(), length);
      return true;
    }
    // length == size: the name was cut to fit (ERROR_INSUFFICIENT_BUFFER); try a larger one.
    if (size == kLongestPath) break;
  }
  error = ERROR_FILENAME_EXCED_RANGE;
  return false;
}

// A failure that would leave the launcher outside its own folder or without its shared
// objects, told with the system's text of its error before start-up ends.
void ShowFailure(const char* key, DWORD error) {
  AfxMessageBox(LookupText(key, SystemErrorText(error)).c_str(), MB_OK, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(LauncherApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No application name: the framework's default stands until the localised title replaces it.
LauncherApp::LauncherApp()
    : CWinApp(nullptr), m_launcherMutex("ZRT_Launcher"), m_gameLauncher("ZRT_Watchdog") {}

BOOL LauncherApp::InitInstance() {
  // Libraries (and the libraries they need) come from the launcher's folder and the system's
  // only, never from the folder the player started it from.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!LoadTexts()) return FALSE;
  TakeTitle();
  if (!EnterOwnFolder()) return FALSE;
  CreateMainWindow();
  // A local object: the splash stays up through the checks, the detection and the wait for
  // the game, and goes whichever way start-up returns.
  SplashWnd splash(kSplashBitmapId, nullptr, m_pszAppName);
  CWinApp::InitInstance();
  PumpPendingMessages(splash);  // paint the splash before the long steps
  if (RefuseWhenAlreadyRunning()) return FALSE;
  if (!DetectHardware()) return FALSE;
  return StartGame() ? TRUE : FALSE;
}

bool LauncherApp::LoadTexts() {
  if (LoadTextTable()) return true;
  // No localised text exists yet, and the caption is still the framework's default name.
  AfxMessageBox("Unable to load resource file", MB_OK, 0);
  return false;
}

void LauncherApp::TakeTitle() {
  std::string title = LookupText("STR_ZRT_TITLE");
  std::free(const_cast<char*>(m_pszAppName));
  m_pszAppName = _strdup(title.c_str());
}

// Every relative file name from here on (the game, its error file, the detection logs,
// "Hardware.ini") is taken from the launcher's own folder. A name that cannot be had whole, or
// a folder that cannot be entered, ends the launcher: it never works in another folder.
bool LauncherApp::EnterOwnFolder() {
  std::string path;
  DWORD error = ERROR_SUCCESS;
  if (OwnFileName(path, error)) {
    const size_t lastSeparator = path.rfind('\\');
    if (lastSeparator == std::string::npos) return true;
    path.resize(lastSeparator);
    if (SetCurrentDirectoryA(path.c_str())) return true;
    error = GetLastError();
  }
  ShowFailure("STR_CANNOT_USE_FOLDER", error);
  return false;
}

// Style 0: the framework adds WS_CHILD, and WS_VISIBLE is never set.
void LauncherApp::CreateMainWindow() {
  MainWnd* window = new MainWnd;
  m_pMainWnd = window;
  RECT rect = {0, 0, 2, 2};
  if (window->Create(AfxRegisterWndClass(0), m_pszAppName, 0, rect,
                     CWnd::FromHandle(GetDesktopWindow()), 1)) {
    return;
  }
  // A failed creation has already ended in PostNcDestroy, which deleted the object: only the
  // pointer is dropped. The launcher goes on without a window to bring forward.
  m_pMainWnd = nullptr;
}

// Without its named objects the launcher could neither tell whether another launcher or the
// game runs nor watch the game: a failed creation is never taken as "not running".
bool LauncherApp::RefuseWhenAlreadyRunning() {
  const Watchdog& watchdog = m_gameLauncher.GetWatchdog();
  if (!m_launcherMutex.Created() || !watchdog.Created()) {
    ShowFailure("STR_SHARED_OBJECTS_FAILED", !m_launcherMutex.Created()
                                                 ? m_launcherMutex.CreationError()
                                                 : watchdog.CreationError());
    return true;
  }
  if (m_launcherMutex.AlreadyExisted()) {
    AfxMessageBox(LookupText("STR_ALREADY_RUNNING").c_str(), MB_OK, 0);
    return true;
  }
  // Only a probe: the game holds "ZRT_Game" while it runs.
  NamedMutex gameMutex("ZRT_Game");
  if (!gameMutex.Created()) {
    ShowFailure("STR_SHARED_OBJECTS_FAILED", gameMutex.CreationError());
    return true;
  }
  if (gameMutex.AlreadyExisted()) {
    AfxMessageBox(LookupText("STR_GAME_ALREADY_RUNNING").c_str(), MB_OK, 0);
    return true;
  }
  return false;
}

// Hardware detection: the library judges the machine, and its verdict decides the launch.
// A library that cannot be loaded leaves the choice to the player.
bool LauncherApp::DetectHardware() {
  DetectionLibrary* library = new DetectionLibrary;  // now DetectionLibrary::Current()
  if (library->Load()) {
    // False: whatever had to be said was said inside; ExitInstance releases the library.
    if (!library->RunDetection()) return false;
    delete library;  // releases the application, unloads the library, clears Current()
    return true;
  }
  const std::string question = LookupText("STR_HARDWARE_DETECT_INIT_FAILED") + "\n" +
                               LookupText("STR_ASK_LAUNCH_GAME_ANYWAY");
  // Yes (anything but No) launches; the library object stays until ExitInstance.
  return AfxMessageBox(question.c_str(), MB_YESNO, 0) != IDNO;
}

bool LauncherApp::StartGame() {
  if (!m_gameLauncher.Launch()) return false;
  // No window, no callback: WM_TIMER comes to the main thread's queue every 2 s.
  SetTimer(nullptr, 0, kWatchdogTickMilliseconds, nullptr);
  return true;
}

BOOL LauncherApp::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_TIMER && !m_gameLauncher.CheckWatchdog()) PostQuitMessage(0);
  return CWinThread::PreTranslateMessage(msg);
}

int LauncherApp::ExitInstance() {
  // Still held after Yes in the load-failure box, or when start-up stopped in or after
  // detection before it was released.
  delete DetectionLibrary::Current();
  if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();  // MainWnd deletes itself
  UnloadResourceLibrary();
  return CWinApp::ExitInstance();
}
