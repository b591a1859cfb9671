#include "supervision/GameLauncher.h"

#include <memory>

#include "LaunchToken.h"
#include "framework.h"
#include "supervision/GameErrorFile.h"
#include "supervision/GameProcessState.h"
#include "supervision/GameStartedEvent.h"
#include "text/text.h"

namespace {

const char kGameExecutable[] = "ZRT.exe";

// What the launch thread is given. The thread owns it, and with it a reference to the started
// event that keeps the event open even after Launch has stopped waiting for it.
struct LaunchThreadStart {
  HWND window;
  std::shared_ptr<GameStartedEvent> started;
};

void BringLauncherForward(HWND window) {
  BringWindowToTop(window);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  SetFocus(window);
}

}  // namespace

GameLauncher::GameLauncher(LPCSTR watchdogName, WatchdogKernel& kernel)
    : launchThread_(nullptr),
      launchThreadId_(0),
      watchdog_(watchdogName, kernel),
      firstMissTime_(0),
      kernel_(kernel) {}

// The launch thread's handle stays open until the process ends.
GameLauncher::~GameLauncher() {}

bool GameLauncher::Launch() {
  std::shared_ptr<GameStartedEvent> started = GameStartedEvent::Create();
  // Supervision begins paused; the game clears it. The game does not exist yet, so the look
  // need not wait for the event: the outcome, the event set, is the same.
  if (!watchdog_.IsPaused(0)) watchdog_.Pause();

  CWinThread* thread = AfxGetThread();
  CWnd* mainWindow = thread != nullptr ? thread->GetMainWnd() : nullptr;
  HWND window = mainWindow != nullptr ? mainWindow->GetSafeHwnd() : nullptr;
  LaunchThreadStart* start = new LaunchThreadStart{window, started};
  launchThread_ = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, LaunchThreadProc, start, 0, &launchThreadId_));
  if (launchThread_ == nullptr) {
    // Without a thread nobody would ever report the game's end and the launcher would wait
    // for ever: say so and stop.
    DWORD error = GetLastError();
    delete start;
    return ReportLaunchFailure(error);
  }

  HANDLE waitFor[2] = {started != nullptr ? started->Handle() : nullptr, launchThread_};
  DWORD result = WaitForMultipleObjects(2, waitFor, FALSE, kLaunchTimeoutMilliseconds);
  started.reset();  // the thread keeps its own reference for as long as it may signal

  DWORD threadExitCode = STILL_ACTIVE;
  GetExitCodeThread(launchThread_, &threadExitCode);
  if (result == WAIT_OBJECT_0 + 1) return ReportLaunchFailure(threadExitCode);
  if (result == WAIT_TIMEOUT) {
    AfxMessageBox(LookupText("STR_CANNOT_LAUNCH_TIMEOUT").c_str(), MB_OK, 0);
    return false;
  }
  return threadExitCode == STILL_ACTIVE || threadExitCode == 0;
}

bool GameLauncher::ReportLaunchFailure(DWORD error) {
  AfxMessageBox(LookupText("STR_CANNOT_LAUNCH_GAME", SystemErrorText(error)).c_str(), MB_OK, 0);
  return false;
}

bool GameLauncher::CheckWatchdog() {
  if (g_gameProcessState.IsFinished()) return false;
  if (!watchdog_.HeartbeatMissed()) {
    firstMissTime_ = 0;
    return true;
  }
  if (firstMissTime_ == 0) {
    firstMissTime_ = kernel_.GetTickCount();
    return true;
  }
  // Unsigned 32-bit difference: the wrap of the tick counter after 49.7 days does no harm.
  if (kernel_.GetTickCount() - firstMissTime_ >= kHeartbeatLimitMilliseconds) {
    // Inside the state's lock, so the launch thread cannot close the handle meanwhile.
    g_gameProcessState.UseGameProcess([this](HANDLE process) {
      kernel_.TerminateProcess(process, kGameTimeoutExitCode);
    });
  }
  return true;
}

unsigned __stdcall LaunchThreadProc(void* argument) {
  std::unique_ptr<LaunchThreadStart> start(static_cast<LaunchThreadStart*>(argument));

  char directory[MAX_PATH] = "";
  DWORD length = GetCurrentDirectoryA(MAX_PATH - 1, directory);
  // A folder too long for the buffer: the game inherits the same current directory anyway.
  LPCSTR gameDirectory = (length > 0 && length < MAX_PATH - 1) ? directory : nullptr;

  STARTUPINFOA startupInfo = {};
  startupInfo.cb = sizeof startupInfo;
  startupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startupInfo.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION processInfo = {};
  char commandLine[] = ZRT_LAUNCH_TOKEN;  // the game's whole command line, no program name
  if (!CreateProcessA(kGameExecutable, commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                      gameDirectory, &startupInfo, &processInfo)) {
    return GetLastError();
  }
  g_gameProcessState.StoreGameProcess(processInfo.hProcess);
  if (start->started != nullptr) start->started->Signal();
  start->started.reset();

  WaitForSingleObject(processInfo.hProcess, INFINITE);
  BringLauncherForward(start->window);
  DWORD exitCode = 0;
  GetExitCodeProcess(processInfo.hProcess, &exitCode);
  // Null is stored before the handle is closed: the watchdog never terminates through it.
  CloseHandle(g_gameProcessState.TakeGameProcess());
  CloseHandle(processInfo.hThread);
  ReportGameExit(exitCode);
  return 0;
}
