// Unattended mode: the script of answers (a file, or standard input for the terminal front
// end) and the dialog's actions from it.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "framework_core.h"

namespace zrt::framework {
namespace {

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

// A kernel handle owned by the object.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A script is a few lines that a person or a test writes; a longer file or line is not one.
constexpr size_t kMaxScriptBytes = 1024 * 1024;
constexpr size_t kMaxInputLine = 4096;  // characters kept of a line typed in the terminal

// The whole file, or false with the system's error code in *error (0: over kMaxScriptBytes).
bool ReadWholeFile(const std::string& path, std::string* contents, DWORD* error) {
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    *error = GetLastError();
    return false;
  }
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (got == 0) return true;
    if (got > kMaxScriptBytes - contents->size()) {
      *error = 0;
      return false;
    }
    contents->append(buffer, got);
  }
}

// The script's raw lines, one at a time, from the file (read whole at first use) or from
// standard input. Standard input is read on demand by a thread of its own, which signals an
// event when it has a line, so that the main thread's modal loop keeps running (through
// MsgWaitForMultipleObjects) while the user types.
class ScriptSource {
 public:
  static ScriptSource& Instance() {
    static auto* source = new ScriptSource();  // never destroyed: its thread may still read
    return *source;
  }

  std::optional<std::string> NextRawLine() {
    // One reader of the script at a time; the main thread may come again from its modal loop.
    std::unique_lock<std::recursive_mutex> reading(readerMutex_);
    if (!fromStandardInput_) {
      if (next_ >= fileLines_.size()) return std::nullopt;
      return fileLines_[next_++];
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (atEnd_) return std::nullopt;
    }
    SetEvent(requested_.get());
    if (!WaitPumping(delivered_.get())) return std::nullopt;  // the loop ended by WM_QUIT
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::string> line = std::move(line_);
    line_.reset();
    return line;
  }

 private:
  ScriptSource()
      : requested_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
        delivered_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    const std::string script = EnvironmentValue("ZRT_UI_SCRIPT");
    fromStandardInput_ = script == "-";
    if (fromStandardInput_) {
      DWORD id = 0;
      HANDLE thread = CreateThread(nullptr, 0, &ScriptSource::ReaderThread, this, 0, &id);
      if (thread) {
        CloseHandle(thread);
      } else {
        atEnd_ = true;
      }
      return;
    }
    if (script.empty()) return;
    std::string contents;
    DWORD error = 0;
    if (!ReadWholeFile(script, &contents, &error)) {
      const std::string reason =
          error ? ErrorText(error) : "it is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
      WriteStandardError("The UI script \"" + script + "\" cannot be read (" + reason +
                         "): every window is answered as unscripted.\n");
      return;
    }
    size_t start = 0;
    while (start < contents.size()) {
      size_t end = contents.find('\n', start);
      if (end == std::string::npos) end = contents.size();
      fileLines_.push_back(contents.substr(start, end - start));
      start = end + 1;
    }
  }

  static DWORD WINAPI ReaderThread(LPVOID self) {
    static_cast<ScriptSource*>(self)->ReadStandardInput();
    return 0;
  }

  // One line of standard input per request; the line end (LF or CR LF) is not part of it.
  void ReadStandardInput() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
      WaitForSingleObject(requested_.get(), INFINITE);
      std::string line;
      bool got = false;
      for (;;) {
        char c = 0;
        DWORD read = 0;
        if (!input || input == INVALID_HANDLE_VALUE || !ReadFile(input, &c, 1, &read, nullptr) ||
            read == 0) {
          break;
        }
        got = true;
        if (c == '\n') break;
        if (line.size() < kMaxInputLine) line += c;  // the rest of an overlong line is dropped
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (got) {
          line_ = line;
        } else {
          atEnd_ = true;
        }
      }
      SetEvent(delivered_.get());
      if (!got) return;
    }
  }

  bool fromStandardInput_ = false;
  std::vector<std::string> fileLines_;
  size_t next_ = 0;
  std::recursive_mutex readerMutex_;
  std::mutex mutex_;  // the reader thread's results below
  Handle requested_;
  Handle delivered_;
  bool atEnd_ = false;
  std::optional<std::string> line_;
};

// Boxes of other threads read the script too, so the counts are atomic.
std::atomic<int> scriptLineNumber{0};

// Counts the terminal's writes, so that a dialog knows whether something else was printed
// since it was.
std::atomic<unsigned long> terminalWrites{0};

void TerminalWrite(const std::string& bytes) {
  WriteStandardOutput(bytes);
  ++terminalWrites;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsButton(HWND control) { return Lower(ClassNameOf(control)) == "button"; }

bool IsCheckBox(HWND control) {
  const DWORD type = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK;
  return IsButton(control) && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

// The dialog as the terminal front end prints it: each control's id and text (a check box's
// with its state), a text of several lines indented under its first.
std::string DialogForm(HWND dialog) {
  std::string form = "\n+-- " + WindowTextOf(dialog) + " (dialog) --\n";
  for (HWND control : ChildrenOf(dialog)) {
    const std::string label = "| [" + std::to_string(GetDlgCtrlID(control)) + "] ";
    std::string text = WindowTextOf(control);
    if (IsCheckBox(control)) {
      const bool ticked = SendMessageA(control, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
      text = (ticked ? "[x] " : "[ ] ") + text;
    }
    std::string shown = label;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') continue;
      shown += text[i];
      if (text[i] == '\n' && i + 1 < text.size()) shown += "|" + std::string(label.size() - 1, ' ');
    }
    if (shown.back() != '\n') shown += '\n';
    form += shown;
  }
  return form;
}

// "type click 2, click 1, click 1002, escape or close: ", with the dialog's buttons.
std::string ActionsPrompt(HWND dialog) {
  std::string prompt = "type ";
  for (HWND control : ChildrenOf(dialog)) {
    if (IsButton(control)) prompt += "click " + std::to_string(GetDlgCtrlID(control)) + ", ";
  }
  return prompt + "escape or close: ";
}

// What the terminal last showed of a dialog: its form, and the write count after it.
std::string formShown;
unsigned long writesAfterForm = 0;

// Asks for the dialog's action: the whole dialog when it changed, or something else was
// printed, since it was last shown; else only the prompt after what is already there.
void AskOnTerminal(HWND dialog, const std::string& before = "") {
  const std::string form = DialogForm(dialog);
  const bool inView = form == formShown && terminalWrites == writesAfterForm;
  if (!before.empty()) TerminalWrite(before);
  TerminalShow(inView ? ActionsPrompt(dialog) : form + "+-- " + ActionsPrompt(dialog));
  formShown = form;
  writesAfterForm = terminalWrites;
}

// The action a line asks of the dialog, or none when it fits none.
std::optional<DialogAction> ActionOfLine(HWND dialog, const std::string& line) {
  const std::string word = Lower(line);
  if (word == "escape") return DialogAction{DialogAction::Kind::Escape};
  if (word == "close") return DialogAction{DialogAction::Kind::Close};
  const std::string click = "click ";
  if (word.compare(0, click.size(), click) != 0) return std::nullopt;
  const char* digits = word.c_str() + click.size();
  char* end = nullptr;
  errno = 0;
  const long id = std::strtol(digits, &end, 10);
  if (end == digits || *end || errno == ERANGE || id < INT_MIN || id > INT_MAX) {
    return std::nullopt;
  }
  HWND control = GetDlgItem(dialog, static_cast<int>(id));
  if (!control) return std::nullopt;
  return DialogAction{DialogAction::Kind::Click, control};
}

}  // namespace

bool Unattended() { return !EnvironmentValue("ZRT_UI_SCRIPT").empty(); }

bool TerminalFrontEnd() { return EnvironmentValue("ZRT_UI_SCRIPT") == "-"; }

void TerminalShow(const std::string& text) { TerminalWrite(Utf8FromAnsi(text)); }

std::string TerminalUnfitLine(const std::string& line, const char* window) {
  return "\"" + line + "\" does not answer the " + window + "; ";
}

void TerminalInputEnded(const char* answer) {
  TerminalShow(std::string("\n(The input has ended: answered ") + answer + ".)\n");
}

std::optional<std::string> NextScriptLine(int* lineNumber) {
  for (;;) {
    std::optional<std::string> raw = ScriptSource::Instance().NextRawLine();
    if (!raw) return std::nullopt;
    const int number = ++scriptLineNumber;
    // An echo is what was typed, not something printed since a window was shown: uncounted.
    static const bool echo = TerminalFrontEnd() && EchoTypedLines();
    if (echo) {
      const std::string typed = raw->substr(0, raw->find_last_not_of('\r') + 1);
      WriteStandardOutput(Utf8FromAnsi(typed) + "\n");
    }
    const std::string line = Trimmed(*raw);
    if (line.empty() || line[0] == '#') continue;
    if (lineNumber) *lineNumber = number;
    return line;
  }
}

void ReportUnfitScriptLine(int lineNumber, const std::string& line, const std::string& window) {
  WriteStandardError("UI script line " + std::to_string(lineNumber) + ", \"" + line +
                     "\", does not answer the " + window + "; it is answered as unscripted.\n");
}

DialogAction NextDialogAction(HWND dialog) {
  const bool terminal = TerminalFrontEnd();
  if (terminal) AskOnTerminal(dialog);
  for (;;) {
    int lineNumber = 0;
    const std::optional<std::string> line = NextScriptLine(&lineNumber);
    if (!line) {
      if (terminal) TerminalInputEnded("escape");
      return DialogAction{DialogAction::Kind::Escape, nullptr, false};
    }
    if (const std::optional<DialogAction> action = ActionOfLine(dialog, *line)) return *action;
    if (!terminal) {
      ReportUnfitScriptLine(lineNumber, *line, "dialog");
      return DialogAction{DialogAction::Kind::Escape, nullptr, false};
    }
    // The line is the terminal's own text: echoed as typed.
    AskOnTerminal(dialog, TerminalUnfitLine(*line, "dialog"));
  }
}

}  // namespace zrt::framework
