// Unattended mode: the script of answers (a file, or standard input for the terminal front
// end), the dialog's actions from it, and the transcript of UI events.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>

#include "controls.h"
#include "ui_core.h"
#include "unattended.h"

namespace zrt::ui {
namespace {

const char* ScriptSetting() {
  const char* script = std::getenv("ZRT_UI_SCRIPT");
  return script && *script ? script : nullptr;
}

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

// The script's raw lines, one at a time, from the file (read whole at first use) or from
// standard input (read on demand by a thread of its own, so that the main thread's modal loop
// keeps running while the user types).
class ScriptSource {
 public:
  static ScriptSource& Instance() {
    static auto* source = new ScriptSource();  // never destroyed: its thread may still read
    return *source;
  }

  // True once standard input has ended (the terminal front end).
  bool InputEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fromStandardInput_ && atEnd_;
  }

  std::optional<std::string> NextRawLine() {
    if (!fromStandardInput_) {
      if (next_ >= fileLines_.size()) return std::nullopt;
      return fileLines_[next_++];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (atEnd_) return std::nullopt;
    requested_ = true;
    changed_.notify_all();
    if (IsMainThread()) {
      lock.unlock();
      RunModalLoop([this] {
        std::lock_guard<std::mutex> guard(mutex_);
        return !requested_;
      });
      lock.lock();
    } else {
      changed_.wait(lock, [this] { return !requested_; });
    }
    if (requested_) return std::nullopt;  // the modal loop ended by WM_QUIT
    if (!delivered_) return std::nullopt;
    std::optional<std::string> line = std::move(delivered_);
    delivered_.reset();
    return line;
  }

 private:
  ScriptSource() {
    const char* script = ScriptSetting();
    fromStandardInput_ = script && std::strcmp(script, "-") == 0;
    if (fromStandardInput_) {
      std::thread(&ScriptSource::ReadStandardInput, this).detach();
      return;
    }
    if (!script) return;
    std::ifstream file(script);
    if (!file) {
      std::fprintf(stderr,
                   "The UI script \"%s\" cannot be read (%s): every window is answered as "
                   "unscripted.\n",
                   script, std::strerror(errno));
      return;
    }
    for (std::string line; std::getline(file, line);) fileLines_.push_back(line);
  }

  void ReadStandardInput() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return requested_; });
      }
      std::string line;
      const bool got = static_cast<bool>(std::getline(std::cin, line));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (got) {
          delivered_ = line;
        } else {
          atEnd_ = true;
        }
        requested_ = false;
      }
      changed_.notify_all();
      WakeMainThread();
      if (!got) return;
    }
  }

  bool fromStandardInput_ = false;
  std::vector<std::string> fileLines_;
  size_t next_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool atEnd_ = false;
  std::optional<std::string> delivered_;
};

int scriptLineNumber = 0;

// Writes bytes to the terminal as they are, counting the writes, so that a dialog knows
// whether something else was printed since it was.
std::atomic<unsigned long> terminalWrites{0};

void TerminalWrite(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
  ++terminalWrites;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsButton(const WindowRecord& control) {
  return strcasecmp(control.className.c_str(), "Button") == 0;
}

bool IsCheckBox(const WindowRecord& control) {
  const DWORD type = control.style & BS_TYPEMASK;
  return IsButton(control) && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

std::vector<const WindowRecord*> ControlsOf(HWND dialog) {
  std::vector<const WindowRecord*> controls;
  if (const WindowRecord* record = FindWindowRecord(dialog)) {
    for (HWND child : record->children) {
      if (const WindowRecord* control = FindWindowRecord(child)) controls.push_back(control);
    }
  }
  return controls;
}

// The dialog as the terminal front end prints it: each control's id and text (a check box's
// with its state), a text of several lines indented under its first.
std::string DialogForm(HWND dialog) {
  std::string form = "\n+-- " + WindowTextOf(dialog) + " (dialog) --\n";
  for (const WindowRecord* control : ControlsOf(dialog)) {
    const std::string label = "| [" + std::to_string(control->id) + "] ";
    std::string text = WindowTextOf(control->handle);
    if (IsCheckBox(*control)) {
      const bool ticked = SendMessageA(control->handle, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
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
  for (const WindowRecord* control : ControlsOf(dialog)) {
    if (IsButton(*control)) prompt += "click " + std::to_string(control->id) + ", ";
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

bool TerminalFrontEnd() {
  const char* script = ScriptSetting();
  return script && std::strcmp(script, "-") == 0;
}

void TerminalShow(const std::string& text) { TerminalWrite(Utf8FromAnsi(text)); }

std::optional<std::string> NextScriptLine(int* lineNumber) {
  for (;;) {
    std::optional<std::string> raw = ScriptSource::Instance().NextRawLine();
    if (!raw) {
      static bool endShown = false;
      if (!endShown && ScriptSource::Instance().InputEnded()) {
        endShown = true;
        TerminalShow("\n(The input has ended: this window and every later one are answered as "
                     "unscripted.)\n");
      }
      return std::nullopt;
    }
    ++scriptLineNumber;
    const std::string line = Trimmed(*raw);
    if (line.empty() || line[0] == '#') continue;
    if (lineNumber) *lineNumber = scriptLineNumber;
    return line;
  }
}

void ReportUnfitScriptLine(int lineNumber, const std::string& line, const std::string& window) {
  std::fprintf(stderr, "UI script line %d, \"%s\", does not answer the %s; it is answered as "
                       "unscripted.\n",
               lineNumber, line.c_str(), window.c_str());
}

DialogAction NextDialogAction(HWND dialog) {
  const bool terminal = TerminalFrontEnd();
  if (terminal) AskOnTerminal(dialog);
  for (;;) {
    int lineNumber = 0;
    const std::optional<std::string> line = NextScriptLine(&lineNumber);
    if (!line) return DialogAction{DialogAction::Kind::Escape, nullptr, false};
    if (const std::optional<DialogAction> action = ActionOfLine(dialog, *line)) return *action;
    if (!terminal) {
      ReportUnfitScriptLine(lineNumber, *line, "dialog");
      return DialogAction{DialogAction::Kind::Escape, nullptr, false};
    }
    // The line is the terminal's own text: echoed as typed.
    AskOnTerminal(dialog, "\"" + *line + "\" does not answer the dialog; ");
  }
}

std::string JsonQuoted(const std::string& text) {
  std::string json = "\"";
  for (unsigned char byte : text) {
    switch (byte) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\b': json += "\\b"; break;
      case '\f': json += "\\f"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (byte < 0x20 || byte >= 0x80) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", CodePointOfAnsi(byte));
          json += escape;
        } else {
          json += static_cast<char>(byte);
        }
    }
  }
  return json + "\"";
}

TranscriptEvent::TranscriptEvent(const char* event) : line_("{\"event\":" + JsonQuoted(event)) {}

TranscriptEvent& TranscriptEvent::Add(const char* key, const std::string& text) {
  line_ += "," + JsonQuoted(key) + ":" + JsonQuoted(text);
  return *this;
}

TranscriptEvent& TranscriptEvent::Add(const char* key, const char* text) {
  return Add(key, std::string(text ? text : ""));
}

TranscriptEvent& TranscriptEvent::Add(const char* key, long long number) {
  line_ += "," + JsonQuoted(key) + ":" + std::to_string(number);
  return *this;
}

TranscriptEvent& TranscriptEvent::Add(const char* key, bool flag) {
  line_ += "," + JsonQuoted(key) + ":" + (flag ? "true" : "false");
  return *this;
}

TranscriptEvent& TranscriptEvent::AddObject(
    const char* key, const std::vector<std::pair<std::string, std::string>>& members) {
  line_ += "," + JsonQuoted(key) + ":{";
  for (size_t i = 0; i < members.size(); ++i) {
    line_ += (i ? "," : "") + JsonQuoted(members[i].first) + ":" + JsonQuoted(members[i].second);
  }
  line_ += "}";
  return *this;
}

void TranscriptEvent::Write() const {
  const char* path = std::getenv("ZRT_UI_TRANSCRIPT");
  if (!path || !*path) return;
  const std::string line = line_ + "}\n";
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool written = false;
  if (fd >= 0) {
    written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
  }
  if (!written) {
    std::fprintf(stderr, "The UI transcript \"%s\" cannot be written (%s).\n", path,
                 std::strerror(errno));
  }
}

}  // namespace zrt::ui
