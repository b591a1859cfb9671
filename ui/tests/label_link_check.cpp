// The label control's open link over the system's shell, under Wine: a click on a label whose
// link target is a batch file runs it. The framework loads the shell only at the first click
// (AfxOpenWithShell, platform/framework/framework_shell.cpp), so this is the one place where
// that loading and call are seen to work.
//
//   label_link_check <work folder>
//
// Prints one line per failed check; the exit code is the number of failures.
#include <cstdio>
#include <string>

#include "framework.h"
#include "ui/LabelCtrl.h"

namespace {

int failures = 0;

void Check(bool passed, const char* what) {
  if (passed) return;
  std::printf("FAIL %s\n", what);
  ++failures;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteWhole(const std::string& path, const std::string& contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()),
                               &written, nullptr) && written == contents.size();
  CloseHandle(file);
  return whole;
}

// A label on a window of its own, clicked once with the given link target; true when the
// marker that the target's batch file writes appears within 20 s.
bool ClickOpensTarget(const std::string& folder, int repeat) {
  const std::string marker = folder + "\\opened-" + std::to_string(repeat) + ".txt";
  const std::string target = folder + "\\open-" + std::to_string(repeat) + ".bat";
  if (!WriteWhole(target, "@echo opened> \"" + marker + "\"\r\n")) return false;
  HWND window = CreateWindowExA(0, "Static", "link", WS_POPUP | SS_NOTIFY, 0, 0, 100, 20,
                                nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
  LabelCtrl label;
  if (!window || !label.SubclassWindow(window)) return false;
  label.SetOpenLink(true, false).SetLinkTarget(target);
  label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  label.DestroyWindow();
  for (int waited = 0; waited < 20000 && !Exists(marker); waited += 50) Sleep(50);
  return Exists(marker);
}

class CheckApp : public CWinApp {
 public:
  CheckApp() : CWinApp("label_link_check") {}
  BOOL InitInstance() override {
    const std::string folder = m_lpCmdLine ? m_lpCmdLine : "";
    Check(ClickOpensTarget(folder, 1), "a click on an open link runs its target through the shell");
    Check(ClickOpensTarget(folder, 2), "a second click, with the shell already loaded, runs it again");
    return FALSE;  // no message loop: ExitInstance gives the result
  }
  int ExitInstance() override { return failures; }
};

CheckApp theApp;

}  // namespace
