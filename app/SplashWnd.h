// SplashWnd: the borderless picture shown in the middle of the screen while start-up checks
// for other instances, runs the detection and waits for the game. A local object of start-up:
// it is shown when constructed and goes when start-up returns. Without its bitmap there is
// simply no window.
#pragma once

#include "framework.h"

class SplashWnd : public CWnd {
 public:
  SplashWnd(WORD bitmapId, CWnd* parent, LPCTSTR windowText);
  ~SplashWnd() override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  CBitmap m_picture;  // empty when the bitmap could not be loaded
};
