// Framework, over USER (framework.h: AfxMessageBox, CWinApp::DoMessageBox): the system's box,
// or the unattended one answered from the script, and the transcript event of each. (The Linux
// layer's MessageBoxA: linux/ui/message_box.cpp.)
#include <cctype>
#include <string>

#include "ansi_text.h"
#include "framework_core.h"

namespace zrt::framework {
namespace {

struct BoxAnswer {
  int button = IDOK;      // IDOK, IDYES or IDNO
  bool scripted = false;  // the answer came from a script line
};

const char* AnswerName(int answer) {
  switch (answer) {
    case IDYES: return "YES";
    case IDNO: return "NO";
    default: return "OK";
  }
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The answer a script line gives to the box, or 0 when it does not fit it.
int AnswerOfLine(const std::string& line, bool yesNo) {
  const std::string word = Upper(line);
  if (yesNo) {
    if (word == "YES" || word == "Y") return IDYES;
    if (word == "NO" || word == "N") return IDNO;
    return 0;
  }
  return word == "OK" ? IDOK : 0;
}

// Unattended: the next script line answers; none left (or an unfit line in a script file)
// gives the unscripted answer.
BoxAnswer AnswerFromScript(const std::string& caption, const std::string& text, bool yesNo) {
  const bool terminal = TerminalFrontEnd();
  if (terminal) TerminalShow(TerminalBoxForm(caption, text, yesNo));
  for (;;) {
    int lineNumber = 0;
    std::optional<std::string> line = NextScriptLine(&lineNumber);
    const int unanswered = yesNo ? IDNO : IDOK;
    if (!line) {
      if (terminal) TerminalInputEnded(AnswerName(unanswered));
      return BoxAnswer{unanswered, false};
    }
    if (const int answer = AnswerOfLine(*line, yesNo)) return BoxAnswer{answer, true};
    if (!terminal) {
      ReportUnfitScriptLine(lineNumber, *line, yesNo ? "Yes/No message box" : "OK message box");
      return BoxAnswer{unanswered, false};
    }
    TerminalShow(TerminalUnfitLine(*line, "box") + TerminalBoxPrompt(yesNo));
  }
}

// The system's box. It answers IDOK, IDYES or IDNO for these types; anything else (a box that
// could not be made) counts as the unscripted answer.
BoxAnswer AnswerOnScreen(HWND owner, const std::string& caption, const std::string& text,
                         UINT type, bool yesNo) {
  const int button = MessageBoxA(owner, text.c_str(), caption.c_str(), type);
  if (button == IDOK || button == IDYES || button == IDNO) return BoxAnswer{button, false};
  return BoxAnswer{yesNo ? IDNO : IDOK, false};
}

}  // namespace

int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string shownText = text ? text : "";  // 8-bit, as the program gave it
  const std::string shownCaption = caption ? caption : "Error";  // the system's when none
  const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;  // else an OK box
  const BoxAnswer answer = Unattended()
                               ? AnswerFromScript(shownCaption, shownText, yesNo)
                               : AnswerOnScreen(owner, shownCaption, shownText, type, yesNo);
  TranscriptEvent("messagebox")
      .Add("caption", shownCaption)
      .Add("text", shownText)
      .Add("buttons", yesNo ? "YESNO" : "OK")
      .Add("answer", AnswerName(answer.button))
      .Add("scripted", answer.scripted)
      .Write();
  return answer.button;
}

}  // namespace zrt::framework

namespace {

// The framework's default icon for a box that names none: the exclamation mark for OK and
// OK/Cancel boxes, the question mark for Yes/No and Yes/No/Cancel boxes.
UINT WithDefaultIcon(UINT type) {
  if (type & MB_ICONMASK) return type;
  switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL: return type | MB_ICONQUESTION;
    default: return type;
  }
}

}  // namespace

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  // The box is modal to the window the player works in: the thread's active window (an open
  // dialog), else the main window; a box of another thread has no owner.
  HWND owner = ::GetActiveWindow();
  if (!owner) {
    CWnd* mainWindow = AfxGetMainWnd();
    owner = mainWindow ? mainWindow->GetSafeHwnd() : nullptr;
  }
  return zrt::framework::ShowMessageBox(owner, prompt, m_pszAppName, WithDefaultIcon(type));
}
