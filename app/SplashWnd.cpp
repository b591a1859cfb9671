/*
 * Loads a bitmap and shows it in a window of exactly its size. The constructor does the whole job:
 * creating the window sends WM_CREATE, so OnCreate centres and activates it before the constructor
 * returns. Each paint copies the bitmap again, unscaled, so the bitmap has to outlive the window.
 */
#include "app/SplashWnd.h"

namespace {
// WS_VISIBLE with the style of an unframed top-level window: no caption, no border.
const DWORD kSplashStyle = 0x90000000;
}  // namespace

BEGIN_MESSAGE_MAP(SplashWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

SplashWnd::SplashWnd(WORD bitmapId, CWnd* parent, LPCTSTR windowText) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(bitmapId), RT_BITMAP);
  if (!m_picture.Attach(LoadBitmapA(module, MAKEINTRESOURCE(bitmapId)))) return;
  BITMAP size{};
  GetObjectA(m_picture.m_hObject, sizeof size, &size);
  LPCTSTR windowClass = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
  CreateEx(0, windowClass, windowText, kSplashStyle, 0, 0, size.bmWidth, size.bmHeight,
           parent ? parent->GetSafeHwnd() : nullptr, nullptr, nullptr);
}

SplashWnd::~SplashWnd() {
  // The window goes first, while the bitmap it paints from still exists.
  DestroyWindow();
  m_picture.DeleteObject();
}

int SplashWnd::OnCreate(LPCREATESTRUCT) {
  if (Default() == -1) return -1;
  CenterWindow();
  BringWindowToTop();
  SetForegroundWindow();
  SetActiveWindow();
  SetFocus();
  return 0;
}

void SplashWnd::OnPaint() {
  CPaintDC paintDc(this);
  CDC memoryDc;
  if (!memoryDc.CreateCompatibleDC(&paintDc)) return;
  BITMAP size{};
  GetObjectA(m_picture.m_hObject, sizeof size, &size);
  CBitmap* previous = memoryDc.SelectObject(&m_picture);
  paintDc.BitBlt(0, 0, size.bmWidth, size.bmHeight, &memoryDc, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while a device context has it selected.
  memoryDc.SelectObject(previous);
}
