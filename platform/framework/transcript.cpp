// The transcript of UI events, and the small system services the unattended mode uses: the
// environment, standard error and output, error texts, windows' texts and children.
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "framework_core.h"

namespace zrt::framework {
namespace {

// The windows whose splash event has been written (main thread).
std::set<HWND>& ShownWindows() {
  // Made at the first call and never freed, so the set can still be used while static objects are
  // being destroyed at exit.
  static auto* windows = new std::set<HWND>();
  return *windows;
}

}  // namespace

// An unset variable and an empty one both give an empty string.
std::string EnvironmentValue(const char* name) {
  std::string value(256, '\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableA(name, &value[0], static_cast<DWORD>(value.size()));
    if (length == 0) return "";
    // On success the length excludes the terminator, so it is below the buffer's size. A value of
    // 300 characters first gives 301, the buffer grows to that, and the second call gives 300. The
    // loop also covers a value that grows between two calls.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: length is the room needed, with the terminator
  }
}

namespace {

void WriteStandardStream(DWORD stream, const std::string& text) {
  HANDLE handle = GetStdHandle(stream);
  // A process without a console may have no standard streams; the text is then dropped without an
  // error.
  if (!handle || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void WriteStandardError(const std::string& text) { WriteStandardStream(STD_ERROR_HANDLE, text); }

void WriteStandardOutput(const std::string& text) { WriteStandardStream(STD_OUTPUT_HANDLE, text); }

std::string ErrorText(DWORD error) {
  char text[512] = "";
  // The inserts are ignored because no arguments are passed for placeholders in the system's
  // texts.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     0, text, sizeof text, nullptr);
  std::string result(text, length < sizeof text ? length : 0);
  // System messages end in a full stop and a line break, which would spoil a sentence that puts
  // the text in brackets.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.')) {
    result.pop_back();
  }
  // A number without a system text still gives something readable, such as "error 12345".
  if (result.empty()) result = "error " + std::to_string(error);
  return result;
}

std::string WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return "";
  // One more than the length, for the terminator. The result is then cut to what was really
  // copied, since the text can change between the two calls and the reported length may be larger
  // than the actual one.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string ClassNameOf(HWND window) {
  char name[256] = "";  // class names have at most 256 characters with the terminator
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// Direct children only, from the top of the Z order down. The list is a copy, so a handle in it
// may have gone by the time a caller uses it.
std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

void ClickControl(HWND control) {
  if (!IsWindow(control) || !IsWindowEnabled(control)) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
  std::string className = ClassNameOf(control);
  // Window class names do not depend on case and the system reports "Button". The cast to unsigned
  // char is needed because std::tolower is undefined for negative values.
  for (char& c : className) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (className == "button") {
    // An automatic check box changes its own state on a real click. No mouse message is sent to it
    // here, so the state is switched by hand, and before the notification, because the parent's
    // handler may read it.
    if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
      const LRESULT checked = SendMessageA(control, BM_GETCHECK, 0, 0);
      SendMessageA(control, BM_SETCHECK, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return;
  }
  // Other classes have no common click notification, so they get a press and a release at a point
  // just inside the client area.
  SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  // The press is handled before SendMessageA returns, and its handler may have destroyed the
  // control.
  if (IsWindow(control)) SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
}

void NoteWindowShown(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared: a popup
  // with a mere border still counts as a splash, one with a title bar does not.
  if ((style & WS_CHILD) || !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION) return;
  // Showing the same window again finds it in the set, so it is written once.
  if (!ShownWindows().insert(window).second) return;
  RECT r{};
  GetWindowRect(window, &r);
  TranscriptEvent("splash")
      .Add("width", static_cast<int>(r.right - r.left))
      .Add("height", static_cast<int>(r.bottom - r.top))
      .Add("x", static_cast<int>(r.left))
      .Add("y", static_cast<int>(r.top))
      .Write();
}

// The system may give the same handle value to a later window, whose splash event would be lost if
// the old entry stayed.
void ForgetWindow(HWND window) { ShownWindows().erase(window); }

// The result is plain ASCII whatever the ANSI text holds. Bytes are taken as unsigned, so that
// those from 0x80 up reach the escape with their real value.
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
          // A backslash, "u", four hex digits and the terminator need 7 bytes.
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

// The object is left open while members are added; Write supplies the closing brace in its own
// copy, so line_ stays open.
TranscriptEvent::TranscriptEvent(const char* event) : line_("{\"event\":" + JsonQuoted(event)) {}

TranscriptEvent& TranscriptEvent::Add(const char* key, const std::string& text) {
  line_ += "," + JsonQuoted(key) + ":" + JsonQuoted(text);
  return *this;
}

// Without this overload a string literal would go to the bool one, since a pointer converts to
// bool by a built-in conversion, which is preferred to making a std::string. Null is written as an
// empty text.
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

// Members keep the order given and are not checked for duplicate keys; an empty list gives {}.
TranscriptEvent& TranscriptEvent::AddObject(
    const char* key, const std::vector<std::pair<std::string, std::string>>& members) {
  line_ += "," + JsonQuoted(key) + ":{";
  for (size_t i = 0; i < members.size(); ++i) {
    line_ += (i ? "," : "") + JsonQuoted(members[i].first) + ":" + JsonQuoted(members[i].second);
  }
  line_ += "}";
  return *this;
}

// FILE_APPEND_DATA alone: every write goes to the end of the file as one piece, so processes
// that share the transcript never interleave their lines.
void TranscriptEvent::Write() const {
  // Read at each write, so a program can turn the transcript on and off while it runs; with no
  // path the event is dropped.
  const std::string path = EnvironmentValue("ZRT_UI_TRANSCRIPT");
  if (path.empty()) return;
  const std::string line = line_ + "}\n";
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = false;
  DWORD error = 0;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD count = 0;
    written = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &count, nullptr) &&
              count == line.size();
    // Fetched before CloseHandle, which may change the last error.
    if (!written) error = GetLastError();
    CloseHandle(file);
  } else {
    error = GetLastError();
  }
  if (!written) {
    // A transcript that cannot be written is reported but does not stop the program.
    WriteStandardError("The UI transcript \"" + path + "\" cannot be written (" +
                       ErrorText(error) + ").\n");
  }
}

}  // namespace zrt::framework
