#include "app/MainWnd.h"

IMPLEMENT_DYNAMIC(MainWnd, CWnd)

BEGIN_MESSAGE_MAP(MainWnd, CWnd)
END_MESSAGE_MAP()

void MainWnd::PostNcDestroy() {
  delete this;
  // The framework has forgotten the object by now; its base step uses nothing of it.
  CWnd::PostNcDestroy();
}
