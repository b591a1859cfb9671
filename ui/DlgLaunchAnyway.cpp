/*
 * Asks whether to start despite the problems listed in m_errorText, which the caller fills before
 * DoModal. OnInitDialog composes the question, copies the texts to the controls and sets the
 * starting size; from then on OnSizing limits a drag and OnSize places the controls again.
 * m_initialized keeps OnSize away from the controls until they are bound. The choice in the check
 * box leaves the dialog through m_dontDisplay.
 */
#include "ui/DlgLaunchAnyway.h"

#include "text/text.h"

namespace {
// The hardware configuration file that the check box's choice is written to.
const char kHardwareConfigFile[] = "Hardware.ini";
}  // namespace

IMPLEMENT_DYNAMIC(DlgLaunchAnyway, CDialog)

BEGIN_MESSAGE_MAP(DlgLaunchAnyway, CDialog)
  ON_BN_CLICKED(IDC_DONT_DISPLAY, &DlgLaunchAnyway::OnDontDisplayClicked)
  ON_WM_SIZE()
  ON_WM_SIZING()
END_MESSAGE_MAP()

DlgLaunchAnyway::DlgLaunchAnyway(CWnd* parent)
    : CDialog(IDD_LAUNCH_ANYWAY, parent), m_initialized(false), m_dontDisplay(0) {}

// Serves both directions: UpdateData(FALSE) copies the members to the controls, UpdateData(TRUE)
// copies the check box back into m_dontDisplay.
void DlgLaunchAnyway::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_QUESTION, m_questionText);
  DDX_Text(exchange, IDC_ERROR_TEXT, m_errorText);
  DDX_Control(exchange, IDCANCEL, m_noButton);
  DDX_Control(exchange, IDOK, m_yesButton);
  DDX_Control(exchange, IDC_DONT_DISPLAY, m_dontDisplayCheck);
  DDX_Check(exchange, IDC_DONT_DISPLAY, m_dontDisplay);
  DDX_Control(exchange, IDC_QUESTION, m_questionLabel);
  DDX_Control(exchange, IDC_ERROR_TEXT, m_errorBox);
}

BOOL DlgLaunchAnyway::OnInitDialog() {
  // Must come first: it runs the data exchange that binds the button and label members to their
  // windows, which the calls below use.
  CDialog::OnInitDialog();
  SetWindowText(LookupText("STR_ZRT_TITLE").c_str());
  m_questionText = LookupText("STR_UNSUPPORTED_WARNING1") + "\r\n" +
                   LookupText("STR_UNSUPPORTED_WARNING2") + "\r\n" +
                   LookupText("STR_ASK_LAUNCH_GAME_ANYWAY");
  // The end colour 0 has no effect here, because gradient is false and the background is plain
  // white.
  m_questionLabel.SetBackground(0xFFFFFF, 0, false).SetBold(true);
  m_yesButton.SetWindowText(LookupText("STR_YES").c_str());
  m_noButton.SetWindowText(LookupText("STR_NO").c_str());
  m_dontDisplayCheck.SetWindowText(LookupText("STR_DONT_DISPLAY").c_str());
  // The composed question reaches its control only here; until then it is just a member.
  UpdateData(FALSE);
  // Set before the resize below, because that sends WM_SIZE and OnSize would otherwise skip the
  // first layout.
  m_initialized = true;
  SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  // Centred after the resize, so that the final size counts.
  CenterWindow();
  return TRUE;  // the focus goes to the first tab stop, the No button
}

void DlgLaunchAnyway::OnSize(UINT, int cx, int cy) {
  Default();
  if (m_initialized) LayoutControls(cx, cy);
}

// Takes the client size, which is smaller than kWidth by kHeight because of the frame. With 540 by
// 320 the error box spans y 10 to 190, the question 200 to 270 and the bottom row 280 to 310; Yes
// spans x 315 to 415 and No 430 to 530.
void DlgLaunchAnyway::LayoutControls(int cx, int cy) {
  const UINT flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER;
  m_errorBox.SetWindowPos(nullptr, 10, 10, cx - 20, cy - 140, flags);
  m_questionLabel.SetWindowPos(nullptr, 10, cy - 120, cx - 20, 70, flags);
  m_dontDisplayCheck.SetWindowPos(nullptr, 10, cy - 40, 200, 30, flags);
  m_noButton.SetWindowPos(nullptr, cx - 110, cy - 40, 100, 30, flags);
  m_yesButton.SetWindowPos(nullptr, cx - 225, cy - 40, 100, 30, flags);
  // The moves above suppress drawing, so the whole dialog is repainted once here.
  Invalidate(TRUE);
  UpdateWindow();
}

// Moves the edge being dragged, so the opposite edge stays still: dragging the right edge from
// left 100 to right 600 gives right 650. A corner can be corrected in both blocks.
void DlgLaunchAnyway::OnSizing(UINT side, LPRECT rect) {
  if (rect->bottom - rect->top < kHeight) {
    if (side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT) {
      rect->top = rect->bottom - kHeight;
    } else if (side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT) {
      rect->bottom = rect->top + kHeight;
    }
  }
  if (rect->right - rect->left < kWidth) {
    if (side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT) {
      rect->left = rect->right - kWidth;
    } else if (side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT) {
      rect->right = rect->left + kWidth;
    }
  }
  Default();
}

void DlgLaunchAnyway::OnDontDisplayClicked() {
  if (m_dontDisplayCheck.GetCheck() != 0) {
    AfxMessageBox(LookupText("STR_DONT_DISPLAY_MSG", kHardwareConfigFile).c_str(), MB_OK, 0);
  }
}
