// framework_core.h: the framework's own links between its files (the application's filter, the
// modal loops, the window creation hook, the unattended back end and its transcript). Launcher
// code never includes this; it sees win32.h and framework.h only. Everything here is written
// against the Win32 API alone, so that it builds over the system and over our Linux layer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework.h"

namespace zrt::framework {

// True on the thread that made the application object, where its windows live.
bool IsMainThread();

// The screen's size in pixels (SM_CXSCREEN x SM_CYSCREEN).
SIZE ScreenSize();

// The application's filter, as every loop of the main thread applies it: TRUE when
// PreTranslateMessage took the message. Without an application object: FALSE.
BOOL FilterMessage(MSG* msg);

// Handles the one message just taken from the queue as every modal loop of the framework
// does: the application's filter, then TranslateMessage and DispatchMessageA. FALSE at
// WM_QUIT, which is posted again for the loop outside.
bool HandleModalMessage(const MSG& msg);

// Runs a modal loop on the calling thread until ended() is true; it blocks while nothing
// happens. A WM_QUIT ends the loop (and is posted again).
void RunModalLoop(const std::function<bool()>& ended);

// Runs the modal loop until the event is signalled: TRUE then, FALSE when a WM_QUIT ended the
// loop first. On another thread than the main one it only waits.
bool WaitPumping(HANDLE event);

// While a CWnd makes its window (CreateEx, DoModal), the thread's creation hook attaches the
// first window made to the object before that window's first message and routes its messages
// to AfxWndProc. The guard removes the hook when it ends.
class CreationHook {
 public:
  explicit CreationHook(CWnd* window);
  ~CreationHook();
  CreationHook(const CreationHook&) = delete;
  CreationHook& operator=(const CreationHook&) = delete;
  bool Attached() const { return attached_; }  // the object got its window

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

  HHOOK hook_;
  CreationHook* previous_;
  CWnd* window_;  // until its window exists
  bool attached_ = false;
};

// Installs, once, for the thread that makes the application object (the main thread), the
// message filter hook through which the system's modal loops (MessageBoxA, the system's
// dialogs) pass their messages to the application's PreTranslateMessage.
void InstallMessageFilterHook();

// A message box as AfxMessageBox shows it: in unattended mode answered from the script (and
// printed by the terminal front end), else MessageBoxA; either way recorded in the transcript.
// Returns IDOK, IDYES or IDNO.
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Writes text to standard error as it is (the unattended mode's warnings and errors), with a
// single WriteFile.
void WriteStandardError(const std::string& text);

// The system's text for an error code, without its line end ("The system cannot find the file
// specified.").
std::string ErrorText(DWORD error);

// A setting of the environment: the variable's value, empty when it is unset.
std::string EnvironmentValue(const char* name);

// ---------------------------------------------------------------------------------------------
// Unattended mode. ZRT_UI_SCRIPT=<file> or - (standard input); ZRT_UI_TRANSCRIPT=<file>.

// True when ZRT_UI_SCRIPT is set: no box or dialog is shown on screen; answers come from the
// script.
bool Unattended();

// True with ZRT_UI_SCRIPT=-: each box or dialog is printed to standard output, the stream the
// player reads, in readable form (TerminalShow) before its answer is read from standard
// input. Every window asks alike: its form ends in "type <the answers that fit>: ", a line
// that fits none is quoted before the question is asked again (TerminalUnfitLine), and a
// window that finds the input ended says which answer it took (TerminalInputEnded).
bool TerminalFrontEnd();
void TerminalShow(const std::string& text);
std::string TerminalUnfitLine(const std::string& line, const char* window);  // "dialog", "box"
void TerminalInputEnded(const char* answer);  // "OK", "NO", "escape"

// True when the terminal front end writes each typed line into its output itself: the typed
// characters are echoed by a console whose screen is not where the output goes (a pipe or a
// file, as with `| tee log`). A POSIX terminal echoes them where they are typed.
bool EchoTypedLines();

// Writes text to standard output as it is, with a single WriteFile.
void WriteStandardOutput(const std::string& text);

// The next action of the script (blank lines and # comments skipped, blanks trimmed), or none
// when the script has no line left (the terminal's line as typed is echoed when
// EchoTypedLines). On the main thread, while waiting for standard input, the
// modal loop keeps running. lineNumber (when given) receives the line's number for messages.
std::optional<std::string> NextScriptLine(int* lineNumber = nullptr);

// Tells the user on standard error that a script line did not fit the window that read it;
// the window then acts as unscripted.
void ReportUnfitScriptLine(int lineNumber, const std::string& line, const std::string& window);

// The open dialog's next action from the script.
struct DialogAction {
  enum class Kind { Click, Escape, Close };
  Kind kind = Kind::Escape;
  HWND control = nullptr;  // Kind::Click: the control to click
  bool scripted = true;    // false: no line was left, or a script file's line fit no action
};

// Reads the open dialog's next action: "click <id>" of one of its controls, "escape" or
// "close" (in any letter case). No line left gives Escape, unscripted. A script file's line
// that fits no action is reported on standard error and also gives Escape, unscripted, so
// that the rest of the script is never read against the wrong window. The terminal front end
// never answers for the user: it prints the dialog (each control's id and text, a check box
// with its state), again whenever the dialog changed or something else was printed since, and
// meets a line that fits no action with the list of the actions that do, reading again.
DialogAction NextDialogAction(HWND dialog);

// The user's click on a control: a button takes it as a click of the mouse does (an automatic
// check box toggles, its parent hears BN_CLICKED); a disabled control ignores it.
void ClickControl(HWND control);

// A window's text and class name, whole.
std::string WindowTextOf(HWND window);
std::string ClassNameOf(HWND window);

// The children of a window in creation order (the dialog manager's tab order).
std::vector<HWND> ChildrenOf(HWND window);

// One transcript line. Texts are JSON-escaped exactly (the launcher's 8-bit texts are read as
// Windows-1252 and written as \u escapes above 0x7F). Write appends the line with a single
// WriteFile, so processes that share the transcript never interleave. Nothing is written
// without ZRT_UI_TRANSCRIPT.
//   TranscriptEvent("dialog").Add("template", 139).Add("caption", caption)
//       .AddObject("controls", {{"1001", text}, ...}).Add("scripted", true).Write();
class TranscriptEvent {
 public:
  explicit TranscriptEvent(const char* event);
  TranscriptEvent& Add(const char* key, const std::string& text);
  TranscriptEvent& Add(const char* key, const char* text);
  TranscriptEvent& Add(const char* key, long long number);
  TranscriptEvent& Add(const char* key, int number) { return Add(key, static_cast<long long>(number)); }
  TranscriptEvent& Add(const char* key, bool flag);
  TranscriptEvent& AddObject(const char* key,
                             const std::vector<std::pair<std::string, std::string>>& members);
  void Write() const;

 private:
  std::string line_;
};

std::string JsonQuoted(const std::string& text);  // "..." with the escapes above

// The splash event, once per window: a top-level WS_POPUP window without a caption that is
// shown for the first time.
void NoteWindowShown(HWND window);
void ForgetWindow(HWND window);  // at WM_NCDESTROY

}  // namespace zrt::framework
