#include "MainWnd.h"

IMPLEMENT_DYNAMIC(MainWnd, CWnd)

BEGIN_MESSAGE_MAP(MainWnd, CWnd)
END_MESSAGE_MAP()

void MainWnd::PostNcDestroy() {
  // The base runs first: no member may be called on an object that is already deleted.
  CWnd::PostNcDestroy();
  delete this;
}
