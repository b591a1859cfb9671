// LabelCtrl: a static control that paints its own text: colours, a solid or gradient
// background, font attributes, an embossed second drawing, rotated text, blinking, and links
// that open with the shell or notify the parent. Attached to an existing static control by
// subclassing (DDX_Control); it takes that control's font over.
#pragma once

#include <string>

#include "framework.h"

class LabelCtrl : public CStatic {
 public:
  LabelCtrl();
  ~LabelCtrl() override;

  // Every setter returns the control, so calls can be chained; those that change the look
  // redraw at once.
  virtual LabelCtrl& SetBackground(COLORREF colour, COLORREF endColour, bool gradient);
  virtual LabelCtrl& SetForeground(COLORREF colour);
  virtual LabelCtrl& SetCaption(const std::string& text);
  virtual LabelCtrl& SetBold(bool on);
  // A face name longer than the font description holds (31 characters) is cut there.
  virtual LabelCtrl& SetTypeface(const std::string& faceName, BYTE charSet);
  virtual LabelCtrl& SetUnderline(BYTE on);
  virtual LabelCtrl& SetItalic(BYTE on);
  virtual LabelCtrl& SetPointSize(int points);
  virtual LabelCtrl& SetStaticEdge(bool on);
  virtual LabelCtrl& SetFrame(bool on);
  virtual LabelCtrl& SetTransparentMode(bool on);
  virtual LabelCtrl& BlinkText(bool on);
  // Background blinking: in the hidden phase the label is drawn inverted, its background in
  // the text colour and its text in the background colour (or the button face without a
  // custom background). Switched off, it shows the normal look from the next repaint on.
  virtual LabelCtrl& BlinkBackground(bool on);
  virtual LabelCtrl& SetOpenLink(bool on, bool notifyParent);
  virtual LabelCtrl& SetHoverCursor(HCURSOR cursor);
  virtual LabelCtrl& SetEmboss(bool on, bool direction);
  virtual LabelCtrl& SetAngle(int degrees, bool rotatedDrawing);
  virtual LabelCtrl& SetEmbossColour(COLORREF colour);
  virtual LabelCtrl& SetLogFont(const LOGFONT& font);
  virtual LabelCtrl& SetMailtoLink(bool on, bool notifyParent);
  virtual LabelCtrl& SetLinkTarget(const std::string& target);

  // Repaints the control and the part of its parent beneath it at once.
  void Redraw();

  // Fills rect with bandCount vertical bands running from startColour (left) to endColour;
  // the last band ends at the right edge. More bands than pixels become one band per pixel.
  static void PaintGradient(CDC* dc, const RECT& rect, COLORREF startColour, COLORREF endColour,
                            int bandCount);

  // The code of the WM_NOTIFY that a click sends when the label notifies its parent.
  static const UINT kClickNotification = 0x8200;

 protected:
  void PreSubclassWindow() override;

  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  afx_msg void OnSysColorChange();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  DECLARE_MESSAGE_MAP()

 private:
  enum LinkKind { kNoLink = 0, kOpenLink = 1, kMailLink = 2 };
  enum BlinkMode { kNoBlink = 0, kTextBlink = 1, kBackgroundBlink = 2 };
  static const UINT_PTR kBlinkTimer = 1;
  static const UINT kBlinkPeriod = 500;

  void NewFont();
  void StartBlink(bool on, int mode);
  void SetLink(int kind, bool notifyParent);
  UINT TextFormat(const std::string& text) const;
  void PaintBackground(CDC& dc, const CRect& client, bool inverted);
  void PaintText(CDC& dc, const CRect& client, const std::string& text);
  std::string WindowTextOf() const;

  COLORREF m_textColour;
  COLORREF m_embossColour;
  HBRUSH m_defaultBrush;
  HBRUSH m_customBrush;
  LOGFONT m_logFont;
  CFont m_font;
  bool m_blinkPhase;
  bool m_blinkStarted;
  int m_linkKind;
  bool m_transparent;
  bool m_emboss;
  bool m_notifyParent;
  bool m_rotated;
  int m_blinkMode;
  HCURSOR m_hoverCursor;
  bool m_embossDirection;
  bool m_gradient;
  COLORREF m_gradientEnd;
  COLORREF m_backgroundColour;
  std::string m_linkTarget;
};
