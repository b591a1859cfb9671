// A framework application for the UI tests: it uses platform_ui's entry point, so it starts as
// the launcher does. ZRT_TEST_UI_SCENARIO picks what InitInstance does; answers go to standard
// output, one line each, and the process ends with ExitInstance's 7.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework.h"

namespace {

std::atomic<int> threadAnswer{0};

unsigned __stdcall AskFromThread(void*) {
  threadAnswer = AfxMessageBox("Asked by a second thread", MB_YESNO, 0);
  return 0;
}

class ChildApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    const char* scenario = std::getenv("ZRT_TEST_UI_SCENARIO");
    scenario = scenario ? scenario : "";
    std::printf("init\n");
    std::fflush(stdout);
    if (std::strcmp(scenario, "boxes") == 0) return ShowBoxes();
    if (std::strcmp(scenario, "thread-box") == 0) return StartThreadBox();
    if (std::strcmp(scenario, "tick-in-box") == 0) return TickInBox();
    if (std::strcmp(scenario, "idle") == 0) return StartIdleRun();
    if (std::strcmp(scenario, "main-window") == 0) CreateHiddenMainWindow();
    return FALSE;
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_TIMER) {
      std::printf("tick\n");  // beside the terminal front end's boxes, in their order
      std::fflush(stdout);
      if (idleTicksLeft > 0 && --idleTicksLeft == 0) PostQuitMessage(0);
      if (threadAnswer != 0) {
        std::printf("thread answer %d\n", threadAnswer.load());
        std::fflush(stdout);
        PostQuitMessage(0);
      }
    }
    return CWinApp::PreTranslateMessage(msg);
  }

  int ExitInstance() override {
    std::printf("main window %s\n", m_pMainWnd ? "kept" : "none");
    std::fflush(stdout);
    CWinApp::ExitInstance();
    return 7;
  }

 private:
  BOOL ShowBoxes() {
    const int first = AfxMessageBox("Line \"one\"\n\tLine two \\ \x80", MB_OK, 0);
    const int second = AfxMessageBox("Start anyway?", MB_YESNO, 0);
    std::free(const_cast<char*>(m_pszAppName));
    m_pszAppName = _strdup("Zerith Launcher");
    const int third = AfxMessageBox("Renamed", MB_OK, 0);
    std::printf("answers %d %d %d\n", first, second, third);
    return FALSE;
  }

  // As the launcher's: a 2 x 2 child of the desktop that is never shown.
  void CreateHiddenMainWindow() {
    auto* window = new CWnd();
    m_pMainWnd = window;
    window->Create(AfxRegisterWndClass(0), "hidden", 0, CRect(0, 0, 2, 2),
                   CWnd::FromHandle(GetDesktopWindow()), 1);
  }

  BOOL StartThreadBox() {
    CreateHiddenMainWindow();
    unsigned id = 0;
    _beginthreadex(nullptr, 0, &AskFromThread, nullptr, 0, &id);
    SetTimer(nullptr, 0, 50, nullptr);
    return TRUE;
  }

  // The launcher's supervision loop without a game: a 2000 ms timer for a number of ticks
  // (ZRT_TEST_UI_IDLE_TICKS), to measure what an idle message loop costs.
  BOOL StartIdleRun() {
    CreateHiddenMainWindow();
    const char* ticks = std::getenv("ZRT_TEST_UI_IDLE_TICKS");
    idleTicksLeft = ticks ? std::atoi(ticks) : 5;
    SetTimer(nullptr, 0, 2000, nullptr);
    return TRUE;
  }

  int idleTicksLeft = 0;

  BOOL TickInBox() {
    SetTimer(nullptr, 0, 100, nullptr);
    const int answer = AfxMessageBox("Waiting for the answer", MB_YESNO, 0);
    std::printf("answer %d\n", answer);
    return FALSE;
  }
};

ChildApp theApp;

}  // namespace
