/*
 * A static control that paints itself. The setters store the look in members, rebuild the font or
 * brush where needed and mostly call Redraw, which makes OnPaint run at once; they return the
 * label so that calls can be chained. m_logFont is the master description of the font, and m_font
 * is remade from it after each change. PreSubclassWindow overwrites m_logFont with the window's
 * own font, so font setters belong after the label is attached to its window. Blinking is a timer
 * that flips m_blinkPhase, which OnPaint reads.
 */
#include "ui/LabelCtrl.h"

#include <cstring>

BEGIN_MESSAGE_MAP(LabelCtrl, CStatic)
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETCURSOR()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

LabelCtrl::LabelCtrl()
    : m_textColour(GetSysColor(COLOR_WINDOWTEXT)),
      m_embossColour(0xFFFFFF),
      m_defaultBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))),
      m_customBrush(nullptr),
      m_logFont{},
      m_blinkPhase(false),
      m_blinkStarted(false),
      m_linkKind(kNoLink),
      m_transparent(false),
      m_emboss(false),
      m_notifyParent(false),
      m_rotated(false),
      m_blinkMode(kNoBlink),
      m_hoverCursor(nullptr),
      m_embossDirection(false),
      m_gradient(false),
      m_gradientEnd(0),
      m_backgroundColour(0) {}

// The brushes are raw handles owned by the label and must be freed by hand. m_hoverCursor is not
// destroyed, so it stays the caller's.
LabelCtrl::~LabelCtrl() {
  m_font.DeleteObject();
  DeleteObject(m_defaultBrush);
  if (m_customBrush) DeleteObject(m_customBrush);
}

void LabelCtrl::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  // WM_GETFONT answers null when the control uses the system font.
  if (!font) font = GetStockObject(SYSTEM_FONT);
  GetObjectA(font, sizeof(LOGFONT), &m_logFont);
  m_font.CreateFontIndirect(&m_logFont);
}

// The old font must go first, since a CFont that still holds a handle cannot take a new one.
void LabelCtrl::NewFont() {
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&m_logFont);
}

// --- setters ----------------------------------------------------------------------------------

LabelCtrl& LabelCtrl::SetBackground(COLORREF colour, COLORREF endColour, bool gradient) {
  m_backgroundColour = colour;
  m_gradientEnd = endColour;
  m_gradient = gradient;
  if (m_customBrush) DeleteObject(m_customBrush);
  // A null custom brush means "no plain colour chosen": OnPaint tests it before using
  // m_backgroundColour as a text colour.
  m_customBrush = gradient ? nullptr : CreateSolidBrush(colour);
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetForeground(COLORREF colour) {
  m_textColour = colour;
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetCaption(const std::string& text) {
  if (m_hWnd) {
    SetWindowText(text.c_str());
    Redraw();
  }
  return *this;
}

LabelCtrl& LabelCtrl::SetBold(bool on) {
  m_logFont.lfWeight = on ? FW_BOLD : FW_NORMAL;
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetTypeface(const std::string& faceName, BYTE charSet) {
  m_logFont.lfCharSet = charSet;
  std::memset(m_logFont.lfFaceName, 0, sizeof m_logFont.lfFaceName);
  // Copies at most LF_FACESIZE - 1 characters. std::string::copy adds no terminator; the zeros
  // written above supply it.
  faceName.copy(m_logFont.lfFaceName, LF_FACESIZE - 1);
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetUnderline(BYTE on) {
  m_logFont.lfUnderline = on;
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetItalic(BYTE on) {
  m_logFont.lfItalic = on;
  NewFont();
  Redraw();
  return *this;
}

// Lets a temporary font convert points to logical units; CreatePointFont takes tenths, so 12
// points are passed as 120. Only height and width are taken over, which keeps weight, italics,
// underline and angle.
LabelCtrl& LabelCtrl::SetPointSize(int points) {
  CFont sized;
  sized.CreatePointFont(points * 10, m_logFont.lfFaceName);
  LOGFONT measured{};
  sized.GetLogFont(&measured);
  m_logFont.lfHeight = measured.lfHeight;
  m_logFont.lfWidth = measured.lfWidth;
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetStaticEdge(bool on) {
  if (m_hWnd) {
    // The first argument lists the bits to remove, the second those to add. SWP_FRAMECHANGED makes
    // Windows recalculate the border.
    ModifyStyleEx(on ? 0 : WS_EX_STATICEDGE, on ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
  }
  return *this;
}

LabelCtrl& LabelCtrl::SetFrame(bool on) {
  if (m_hWnd) ModifyStyle(on ? 0 : WS_BORDER, on ? WS_BORDER : 0, SWP_FRAMECHANGED);
  return *this;
}

LabelCtrl& LabelCtrl::SetTransparentMode(bool on) {
  m_transparent = on;
  if (m_hWnd) ModifyStyleEx(0, WS_EX_TRANSPARENT);  // never removed, also when switching off
  Redraw();
  return *this;
}

// Text and background blinking share one timer and one mode, so starting either replaces the
// other. The phase starts false, which OnPaint shows as the hidden or inverted look. Switching off
// only kills the timer; the callers settle the final look.
void LabelCtrl::StartBlink(bool on, int mode) {
  if (m_blinkStarted && m_hWnd) KillTimer(kBlinkTimer);
  if (!on) return;
  m_blinkPhase = false;
  m_blinkStarted = true;
  if (m_hWnd) SetTimer(kBlinkTimer, kBlinkPeriod, nullptr);
  m_blinkMode = mode;
}

LabelCtrl& LabelCtrl::BlinkText(bool on) {
  StartBlink(on, kTextBlink);
  if (!on) m_blinkMode = kNoBlink;
  return *this;
}

LabelCtrl& LabelCtrl::BlinkBackground(bool on) {
  StartBlink(on, kBackgroundBlink);
  // Stopped background blinking ends in the normal look (from the next repaint on), not
  // stuck inverted.
  if (!on && m_blinkMode == kBackgroundBlink) m_blinkPhase = true;
  return *this;
}

LabelCtrl& LabelCtrl::SetOpenLink(bool on, bool notifyParent) {
  SetLink(on ? kOpenLink : kNoLink, notifyParent);
  return *this;
}

LabelCtrl& LabelCtrl::SetHoverCursor(HCURSOR cursor) {
  m_hoverCursor = cursor;
  return *this;
}

LabelCtrl& LabelCtrl::SetEmboss(bool on, bool direction) {
  m_emboss = on;
  m_embossDirection = direction;
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetAngle(int degrees, bool rotatedDrawing) {
  // LOGFONT angles are in tenths of a degree: 90 degrees become 900.
  m_logFont.lfEscapement = degrees * 10;
  m_logFont.lfOrientation = degrees * 10;
  m_rotated = rotatedDrawing;
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetEmbossColour(COLORREF colour) {
  m_embossColour = colour;
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetLogFont(const LOGFONT& font) {
  m_logFont = font;
  NewFont();
  Redraw();
  return *this;
}

LabelCtrl& LabelCtrl::SetMailtoLink(bool on, bool notifyParent) {
  SetLink(on ? kMailLink : kNoLink, notifyParent);
  return *this;
}

// Clicks reach a static control only with SS_NOTIFY: a link has it, a plain label not.
void LabelCtrl::SetLink(int kind, bool notifyParent) {
  // Both link setters share this one kind, so switching either off also removes the other.
  m_linkKind = kind;
  m_notifyParent = notifyParent;
  if (m_hWnd) ModifyStyle(kind != kNoLink ? 0 : SS_NOTIFY, kind != kNoLink ? SS_NOTIFY : 0);
}

LabelCtrl& LabelCtrl::SetLinkTarget(const std::string& target) {
  m_linkTarget = target;
  return *this;
}

// --- drawing ----------------------------------------------------------------------------------

void LabelCtrl::Redraw() {
  // Without a window the setters only record their values, and the first paint picks them up.
  if (!m_hWnd) return;
  CRect area;
  GetWindowRect(&area);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  CWnd* parent = GetParent();
  if (!parent) return;
  // GetWindowRect gives screen coordinates, while the parent invalidates in its client
  // coordinates. A label at (300,200) in a parent whose client area starts at (250,150) becomes
  // (50,50).
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  parent->ScreenToClient(&corners[0]);
  parent->ScreenToClient(&corners[1]);
  const CRect inParent(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  parent->InvalidateRect(&inParent, TRUE);
  parent->UpdateWindow();
}

// Fills the rectangle with vertical bands from left to right. At 250 pixels and 100 bands each is
// 2 wide, and the last stretches from 198 to 250 to take up the remainder.
void LabelCtrl::PaintGradient(CDC* dc, const RECT& rect, COLORREF startColour,
                              COLORREF endColour, int bandCount) {
  const int width = rect.right - rect.left;
  if (bandCount > width) bandCount = width;
  // An empty rectangle ends here, before the divisions by bandCount.
  if (bandCount <= 0) return;
  // Components in fixed point with 8 fraction bits.
  int red = GetRValue(startColour) * 256, green = GetGValue(startColour) * 256,
      blue = GetBValue(startColour) * 256;
  // A rise from 0 to 255 over 100 bands gives a step of 652; the last band has added it 99 times
  // and shows 252, just short of the end colour.
  const int redStep = (GetRValue(endColour) - GetRValue(startColour)) * 256 / bandCount;
  const int greenStep = (GetGValue(endColour) - GetGValue(startColour)) * 256 / bandCount;
  const int blueStep = (GetBValue(endColour) - GetBValue(startColour)) * 256 / bandCount;
  const int bandWidth = width / bandCount;
  CGdiObject* previousPen = dc->SelectStockObject(NULL_PEN);
  int left = rect.left;
  for (int band = 0; band < bandCount; ++band) {
    const int right = band == bandCount - 1 ? rect.right : left + bandWidth;
    CBrush brush(RGB(red / 256, green / 256, blue / 256));
    const RECT area{left, rect.top, right, rect.bottom};
    dc->FillRect(&area, &brush);
    red += redStep;
    green += greenStep;
    blue += blueStep;
    left = right;
  }
  dc->SelectObject(previousPen);
}

// The buffer has one byte more than the text for the terminator; the returned length then trims it
// off. Empty text gives an empty string.
std::string LabelCtrl::WindowTextOf() const {
  std::string text(static_cast<size_t>(GetWindowTextLength()) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(text.data(), static_cast<int>(text.size()))));
  return text;
}

// Derives the DrawText flags from the control's style. SS_CENTERIMAGE replaces what was gathered
// before it, so it also overrides the alignment and the tab expansion.
UINT LabelCtrl::TextFormat(const std::string& text) const {
  const DWORD style = GetStyle();
  UINT format;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  if (text.find('\t') != std::string::npos) format |= DT_EXPANDTABS;
  if (style & SS_CENTERIMAGE) {
    // Lines of their own are drawn from the top; only a single line is centred vertically.
    format = text.find("\r\n") == std::string::npos ? DT_CENTER | DT_VCENTER | DT_SINGLELINE
                                                    : DT_CENTER;
  }
  return format;
}

// Inversion goes before the gradient, and the gradient before a brush. FromHandle only wraps the
// brush, which stays owned by the label.
void LabelCtrl::PaintBackground(CDC& dc, const CRect& client, bool inverted) {
  if (inverted) {
    dc.FillSolidRect(&client, m_textColour);
  } else if (m_gradient) {
    PaintGradient(&dc, client, m_backgroundColour, m_gradientEnd, 100);
  } else {
    dc.FillRect(&client, CBrush::FromHandle(m_customBrush ? m_customBrush : m_defaultBrush));
  }
}

void LabelCtrl::PaintText(CDC& dc, const CRect& client, const std::string& text) {
  if (m_rotated) {
    const UINT previousAlign = dc.SetTextAlign(TA_BASELINE);
    // Puts the origin in the middle of the label, (100,30) for 200 by 60, so the baseline starts
    // there and turns about that point. This branch uses neither TextFormat nor the emboss.
    const CPoint previousOrigin = dc.SetViewportOrg(client.Width() / 2, client.Height() / 2);
    dc.TextOut(0, 0, text.c_str(), static_cast<int>(text.size()));
    dc.SetViewportOrg(previousOrigin.x, previousOrigin.y);
    dc.SetTextAlign(previousAlign);
    return;
  }
  const UINT format = TextFormat(text);
  CRect area = client;
  dc.DrawText(text.c_str(), -1, &area, format);
  // The emboss is a second copy on top of the first, one pixel down and right or up and left.
  if (m_emboss) {
    dc.SetTextColor(m_embossColour);
    const int shift = m_embossDirection ? 1 : -1;
    area = CRect(area.left + shift, area.top + shift, area.right + shift, area.bottom + shift);
    dc.DrawText(text.c_str(), -1, &area, format);
  }
}

void LabelCtrl::OnPaint() {
  CPaintDC paintDc(this);
  CRect client;
  GetClientRect(&client);
  const std::string text = WindowTextOf();

  // Opaque labels draw into an image of their own first, so that nothing flickers.
  CDC memoryDc;
  CBitmap image;
  CBitmap* previousBitmap = nullptr;
  CDC* dc = &paintDc;
  // A transparent label draws straight to the window, leaving what is beneath visible around its
  // text. An opaque one does so too if no memory DC can be made.
  if (!m_transparent && memoryDc.CreateCompatibleDC(&paintDc)) {
    // Made compatible with the window's DC, because a new memory DC holds a monochrome bitmap and
    // would yield a monochrome image.
    image.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
    previousBitmap = memoryDc.SelectObject(&image);
    dc = &memoryDc;
  }

  const int previousMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF previousColour = dc->SetTextColor(m_textColour);
  CFont* previousFont = dc->SelectObject(&m_font);

  // This is also true for a label that never blinks, as the phase starts false; hence each use
  // tests m_blinkMode as well.
  const bool hiddenPhase = !m_blinkPhase;
  const bool inverted = m_blinkMode == kBackgroundBlink && hiddenPhase;
  if (!m_transparent) PaintBackground(*dc, client, inverted);
  if (m_blinkMode == kTextBlink && hiddenPhase) {
    // The custom brush was made of the background colour: the text vanishes into it.
    dc->SetTextColor(m_customBrush ? m_backgroundColour : 0);
  }
  // The background was filled with the text colour, so the text takes the background's to stay
  // readable.
  if (inverted) {
    dc->SetTextColor(m_customBrush ? m_backgroundColour : GetSysColor(COLOR_BTNFACE));
  }
  PaintText(*dc, client, text);

  dc->SetBkMode(previousMode);
  // m_font must not stay selected in a DC, or NewFont could not delete it.
  dc->SelectObject(previousFont);
  dc->SetTextColor(previousColour);

  if (dc == &memoryDc) {
    paintDc.BitBlt(0, 0, client.Width(), client.Height(), &memoryDc, 0, 0, SRCCOPY);
    // The bitmap has to be deselected before it can be deleted.
    memoryDc.SelectObject(previousBitmap);
    memoryDc.DeleteDC();
    image.DeleteObject();
  }
}

// Reports the background as erased, because OnPaint fills it itself and a separate erase would
// flicker.
BOOL LabelCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// --- input and timers -------------------------------------------------------------------------

void LabelCtrl::OnTimer(UINT_PTR) {
  // Does not look at the timer id, so any timer of this window flips the phase.
  m_blinkPhase = !m_blinkPhase;
  Redraw();
  Default();
}

// Notifying the parent takes precedence over opening a link. The header lives on the stack, which
// suffices because SendMessage returns only after the parent has handled it.
void LabelCtrl::OnLButtonDown(UINT, CPoint) {
  if (m_notifyParent) {
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), kClickNotification};
    if (CWnd* parent = GetParent()) {
      parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                          reinterpret_cast<LPARAM>(&header));
    }
  } else if (m_linkKind == kOpenLink) {
    const std::string target = m_linkTarget.empty() ? WindowTextOf() : m_linkTarget;
    AfxOpenWithShell("open", target.c_str());
  } else if (m_linkKind == kMailLink) {
    // The address is the label's text; m_linkTarget plays no part for this kind.
    const std::string address = "mailto:" + WindowTextOf();
    AfxOpenWithShell(nullptr, address.c_str());
  }
  Default();
}

BOOL LabelCtrl::OnSetCursor(CWnd*, UINT, UINT) {
  if (m_hoverCursor) {
    ::SetCursor(m_hoverCursor);
    // TRUE ends the processing; the default handling would put the usual cursor back.
    return TRUE;
  }
  return static_cast<BOOL>(Default());
}

// The default brush holds a copy of a system colour and must be remade when that changes; colours
// set by the caller are kept.
void LabelCtrl::OnSysColorChange() {
  DeleteObject(m_defaultBrush);
  m_defaultBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  Redraw();
}
