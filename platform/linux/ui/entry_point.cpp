// The program's entry point, as the framework's AfxWinMain. Alone in its file so that a
// program with a main of its own (a test) never pulls it in.
#include <cstdio>

#include "framework.h"
#include "ui_core.h"

namespace {

// The command line after the program name, as the framework hands it to the application.
LPSTR ArgumentsOf(LPSTR commandLine) {
  if (!commandLine) return nullptr;
  char* p = commandLine;
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int main() {
  CWinApp* app = AfxGetApp();
  if (!app) {
    std::fputs("This program has no application object.\n", stderr);
    ExitProcess(1);
  }
  // Checked before InitInstance: the static objects exist, but nothing has been shown yet.
  if (zrt::ui::ActiveBackend() == zrt::ui::Backend::NoDisplay) {
    std::fputs(zrt::ui::NoDisplayMessage(), stderr);
    ExitProcess(1);
  }
  app->m_hInstance = GetModuleHandleA(nullptr);
  app->m_lpCmdLine = ArgumentsOf(GetCommandLineA());
  int result = 0;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    result = app->ExitInstance();
  } else {
    result = app->Run();
  }
  ExitProcess(static_cast<UINT>(result));
}
