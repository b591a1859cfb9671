// Shows the launch-anyway dialog with a long problem list, as the launcher would after a
// detection run on a weak machine. Copy it into the install folder (build/dist), beside
// ZRTLauncherRes.dll, so that its texts load; elsewhere the dialog shows the message keys.
//
//   launch_anyway_demo [problem-count]
//
// The process's exit code is the dialog's answer times 10 plus m_dontDisplay, so that a script
// or test can read both.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/text.h"
#include "ui/DlgLaunchAnyway.h"

class LaunchAnywayDemo : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (!LoadTextTable()) std::fprintf(stderr, "texts not found: the dialog shows the keys\n");
    int count = 40;
    if (m_lpCmdLine && *m_lpCmdLine) count = std::atoi(m_lpCmdLine);
    DlgLaunchAnyway dialog;
    for (int line = 1; line <= count; ++line) {
      dialog.m_errorText += "Problem " + std::to_string(line) + ": " +
                            LookupText("STR_UNSUPPORTED_MEMORY", 128) + "\r\n";
    }
    const INT_PTR answer = dialog.DoModal();
    std::printf("answer=%d dontDisplay=%d\n", static_cast<int>(answer), dialog.m_dontDisplay);
    m_exitCode = static_cast<int>(answer) * 10 + dialog.m_dontDisplay;
    return FALSE;
  }

  int ExitInstance() override {
    CWinApp::ExitInstance();
    UnloadResourceLibrary();
    return m_exitCode;
  }

 private:
  int m_exitCode = 0;
};

LaunchAnywayDemo theDemo;
