// DlgLaunchAnyway: the modal dialog that lists the hardware problems found, asks whether the
// game should be started anyway (Yes: IDOK, No / Escape / close box: IDCANCEL) and lets the
// player turn the dialog off for later starts. Built from dialog template 139.
#pragma once

#include <string>

#include "framework.h"
#include "ui/LabelCtrl.h"

// Control ids of template 139.
#define IDD_LAUNCH_ANYWAY 139
#define IDC_ERROR_TEXT 1001
#define IDC_DONT_DISPLAY 1002
#define IDC_QUESTION 1004

class DlgLaunchAnyway : public CDialog {
  DECLARE_DYNAMIC(DlgLaunchAnyway)

 public:
  explicit DlgLaunchAnyway(CWnd* parent = nullptr);

  std::string m_errorText;     // the problem lines (CR LF separated), set before DoModal
  std::string m_questionText;  // composed at initialisation
  CButton m_noButton;
  CButton m_yesButton;
  CButton m_dontDisplayCheck;
  LabelCtrl m_questionLabel;
  bool m_initialized;
  int m_dontDisplay;           // the check box after Yes; 0 after No, Escape or close
  CEdit m_errorBox;

  // The dialog never becomes smaller than this.
  static const int kWidth = 550;
  static const int kHeight = 350;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void LayoutControls(int cx, int cy);
  // The transcript's "dontDisplay": the check box's member when the dialog ends.
  std::vector<std::pair<std::string, int>> TranscriptFields() const override {
    return {{"dontDisplay", m_dontDisplay}};
  }

  afx_msg void OnDontDisplayClicked();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSizing(UINT side, LPRECT rect);

  DECLARE_MESSAGE_MAP()
};
