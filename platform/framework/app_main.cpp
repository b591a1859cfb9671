// Framework side (framework.h), over the Win32 API alone, for both systems.
// AfxWinMain: the application's InitInstance, Run and ExitInstance, and the end of the process
// with the result.
#include "framework_core.h"

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPTSTR commandLine, int show) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    zrt::framework::WriteStandardError("This program has no application object.\n");
    ExitProcess(1);
  }
  app->m_hInstance = instance;
  app->m_lpCmdLine = commandLine;
  app->m_nCmdShow = show;
  // The programs of this framework take no typed text (the launcher's one edit control is
  // read-only), so the main thread has no input method. Before the first window: else the
  // first window activated starts the input method, and with it COM on the thread (some 10 ms
  // under Wine, at the splash).
  ImmDisableIME(0);
  int result = 0;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    result = app->ExitInstance();
  } else {
    result = app->Run();
  }
  ExitProcess(static_cast<UINT>(result));
}
