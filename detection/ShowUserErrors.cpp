// ShowUserErrors: the launch-anyway dialog with the problems found, unless the player turned
// it off.
#include "detection/DetectionLibrary.h"
#include "detection/LauncherInterpreter.h"
#include "ui/DlgLaunchAnyway.h"

void LauncherInterpreter::ShowUserErrors() {
  if (m_userErrors.empty() || m_dontDisplayErrors) return;
  DlgLaunchAnyway dialog(nullptr);
  dialog.m_errorText = m_userErrors;
  const INT_PTR answer = dialog.DoModal();
  if (answer == IDCANCEL) {
    if (DetectionLibrary* library = DetectionLibrary::Current()) library->SetLaunchPermission(false);
  }
  m_dontDisplayErrors = dialog.m_dontDisplay == 1;
  m_dontDisplayChosen = m_dontDisplayErrors && answer == IDOK;
}
