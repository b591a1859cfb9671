// Unattended mode: the script of answers (a file, or standard input for the terminal front
// end) and the transcript of UI events.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ui_core.h"

namespace zrt::ui {
namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F (the undefined ones map to themselves,
// as the system's conversion does); the other bytes are Latin-1.
const unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned CodePointOf(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

// An empty ZRT_UI_SCRIPT counts as unset, so callers have one null test for both cases.
const char* ScriptSetting() {
  const char* script = std::getenv("ZRT_UI_SCRIPT");
  return script && *script ? script : nullptr;
}

// Stripping "\r" as well lets a script with CRLF line ends still match "YES" or "OK". A line of
// blanks alone comes back empty, which NextScriptLine skips.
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

  // With standard input this is a handshake: requested_ is raised here, the reader thread takes
  // one line, fills delivered_ or sets atEnd_, and lowers requested_ again. Those three fields are
  // touched only under mutex_. A script file needs no lock here for that handshake, because no
  // reader thread is started for it.
  std::optional<std::string> NextRawLine() {
    if (!fromStandardInput_) {
      if (next_ >= fileLines_.size()) return std::nullopt;
      return fileLines_[next_++];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The reader thread returns after setting atEnd_, so a request raised later would never be
    // lowered and the wait would not end.
    if (atEnd_) return std::nullopt;
    requested_ = true;
    changed_.notify_all();
    if (IsMainThread()) {
      // The loop's condition and the reader thread both lock mutex_, which is not recursive;
      // holding it across the modal loop would deadlock.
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
    // A moved-from optional still holds a value, so without this reset a later end of input would
    // pass for a delivered line.
    delivered_.reset();
    return line;
  }

 private:
  ScriptSource() {
    const char* script = ScriptSetting();
    fromStandardInput_ = script && std::strcmp(script, "-") == 0;
    if (fromStandardInput_) {
      // The members are initialised before the constructor's body runs, so the thread finds the
      // mutex and the flags ready.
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
      // fileLines_ stays empty, so NextRawLine reports the end of the script from the first call
      // on.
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
      // The read may block for as long as the user thinks, so it runs with mutex_ released;
      // otherwise the modal loop would hang on its own condition check.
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
      // A waiting main thread sits in RunModalLoop and not on changed_, so the notification alone
      // would not make it look at requested_ again.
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

}  // namespace

bool TerminalFrontEnd() {
  const char* script = ScriptSetting();
  return script && std::strcmp(script, "-") == 0;
}

void TerminalShow(const std::string& text) {
  const std::string shown = Utf8FromAnsi(text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

std::optional<std::string> NextScriptLine(int* lineNumber) {
  for (;;) {
    std::optional<std::string> raw = ScriptSource::Instance().NextRawLine();
    if (!raw) return std::nullopt;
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

// Three bytes are enough, since no code point from CodePointOf exceeds 0x2122. Byte 0xE9 stays
// 0xE9 and becomes C3 A9; byte 0x80 maps to 0x20AC and becomes E2 82 AC.
std::string Utf8FromAnsi(const std::string& text) {
  std::string utf8;
  for (unsigned char byte : text) {
    const unsigned code = CodePointOf(byte);
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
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
          std::snprintf(escape, sizeof escape, "\\u%04x", CodePointOf(byte));
          json += escape;
        } else {
          json += static_cast<char>(byte);
        }
    }
  }
  return json + "\"";
}

// The object is left open here; the Add calls append members to it and Write supplies the closing
// brace.
TranscriptEvent::TranscriptEvent(const char* event) : line_("{\"event\":" + JsonQuoted(event)) {}

TranscriptEvent& TranscriptEvent::Add(const char* key, const std::string& text) {
  line_ += "," + JsonQuoted(key) + ":" + JsonQuoted(text);
  return *this;
}

// Without this overload a string literal would pick the bool one, because pointer to bool is a
// standard conversion and ranks above building a std::string.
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
  // The file is opened for each event and the line goes out in one appending write, so earlier
  // events are kept and are already handed to the system if the program dies later. A short write
  // counts as a failure.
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
