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
  int result = 0;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    result = app->ExitInstance();
  } else {
    result = app->Run();
  }
  ExitProcess(static_cast<UINT>(result));
}
