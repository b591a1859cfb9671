// LauncherApp: the application object. It holds "ZRT_Launcher" from its construction to the
// end of the process, runs start-up on the main thread, starts the game, and then stays in the
// framework's message loop, invisible, until the game's end has been reported.
#pragma once

#include "app/NamedMutex.h"
#include "framework.h"
#include "supervision/GameLauncher.h"

class LauncherApp : public CWinApp {
 public:
  LauncherApp();

  BOOL InitInstance() override;
  // Every WM_TIMER that passes the main thread's filter is a watchdog tick.
  BOOL PreTranslateMessage(MSG* msg) override;
  int ExitInstance() override;

 private:
  bool LoadTexts();
  void TakeTitle();
  bool EnterOwnFolder();  // false (after a box) when the launcher cannot work there
  void CreateMainWindow();
  // True (after a box) when another launcher or the game runs, or when the shared objects
  // that would tell could not be created.
  bool RefuseWhenAlreadyRunning();
  // Loads and runs the detection library; false when the launcher is to end.
  bool DetectHardware();
  bool StartGame();

  NamedMutex m_launcherMutex;
  GameLauncher m_gameLauncher;

  DECLARE_MESSAGE_MAP()
};
