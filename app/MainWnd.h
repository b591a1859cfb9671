// MainWnd: the launcher's hidden 2 x 2 main window. It is the application's main window and
// takes the foreground back when the game ends; it is never shown.
#pragma once

#include "framework.h"

class MainWnd : public CWnd {
  DECLARE_DYNAMIC(MainWnd)

 protected:
  // The object was allocated with new: once its window is gone, or its creation has failed,
  // it deletes itself, then calls the base.
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()
};
