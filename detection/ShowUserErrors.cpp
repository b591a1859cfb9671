// ShowUserErrors: the launch-anyway dialog with the problems found, unless the player turned
// it off.
#include "detection/DetectionLibrary.h"
#include "detection/LauncherInterpreter.h"
#include "ui/DlgLaunchAnyway.h"

void LauncherInterpreter::ShowUserErrors() {
  if (userErrors_.empty() || dontDisplayErrors_) return;
  DlgLaunchAnyway dialog(nullptr);
  dialog.m_errorText = userErrors_;
  const INT_PTR answer = dialog.DoModal();
  if (answer == IDCANCEL) {
    if (DetectionLibrary* library = DetectionLibrary::Current()) library->SetLaunchPermission(false);
  }
  dontDisplayErrors_ = dialog.m_dontDisplay == 1;
  dontDisplayChosen_ = dontDisplayErrors_ && answer == IDOK;
}
