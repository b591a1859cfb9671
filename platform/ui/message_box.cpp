// Message boxes: always shown by the main thread, on the display, from the script or on the
// terminal, and recorded in the transcript.
#include <cctype>
#include <string>

#include "message_box.h"
#include "ui_core.h"

namespace zrt::ui {
namespace {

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

std::string TerminalForm(const BoxRequest& box) {
  std::string shown = "\n+-- " + box.caption + " --\n";
  size_t start = 0;
  for (;;) {
    const size_t end = box.text.find('\n', start);
    shown += "| " + box.text.substr(start, end == std::string::npos ? end : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  shown += box.yesNo ? "+-- answer YES or NO: " : "+-- type OK: ";
  return shown;
}

// Unattended: the next script line answers; none left (or an unfit line in a script file)
// gives the unscripted answer.
BoxAnswer AnswerFromScript(const BoxRequest& box) {
  const bool terminal = TerminalFrontEnd();
  if (terminal) TerminalShow(TerminalForm(box));
  for (;;) {
    int lineNumber = 0;
    std::optional<std::string> line = NextScriptLine(&lineNumber);
    if (!line) return BoxAnswer{box.yesNo ? IDNO : IDOK, false};
    if (const int answer = AnswerOfLine(*line, box.yesNo)) return BoxAnswer{answer, true};
    if (!terminal) {
      ReportUnfitScriptLine(lineNumber, *line, box.yesNo ? "Yes/No message box" : "OK message box");
      return BoxAnswer{box.yesNo ? IDNO : IDOK, false};
    }
    TerminalShow(box.yesNo ? "Please type YES or NO: " : "Please type OK: ");
  }
}

BoxAnswer ShowOnMainThread(const BoxRequest& box) {
  switch (ActiveBackend()) {
    case Backend::Display:
      return ShowDisplayBox(box);
    case Backend::Unattended:
      return AnswerFromScript(box);
    case Backend::NoDisplay:
    default:
      TerminalShow(TerminalForm(box) + "(no display: answered as unscripted)\n");
      return BoxAnswer{box.yesNo ? IDNO : IDOK, false};
  }
}

}  // namespace

int ShowMessageBox(const BoxRequest& box) {
  BoxAnswer answer{};
  RunOnMainThread([&] { answer = ShowOnMainThread(box); });
  TranscriptEvent("messagebox")
      .Add("caption", box.caption)
      .Add("text", box.text)
      .Add("buttons", box.yesNo ? "YESNO" : "OK")
      .Add("answer", AnswerName(answer.button))
      .Add("scripted", answer.scripted)
      .Write();
  return answer.button;
}

}  // namespace zrt::ui

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  zrt::ui::BoxRequest box;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";  // the system's caption when none is given
  box.yesNo = (type & MB_TYPEMASK) == MB_YESNO;
  return zrt::ui::ShowMessageBox(box);
}
