// The framework over the platform's Win32 API: a program of the framework (its own CWinApp and
// the framework's entry point) that checks what the launcher relies on, each check named after
// the behaviour it shows. It uses only Win32 and framework calls, so it runs the same over the
// system (under Wine) and over our Linux layer.
//
//   framework_check <resource library> <work folder>
//
// The resource library is ZRTLauncherRes.dll (BITMAP 5000); the program carries dialog
// template 300 (check_dialog.rc). Prints one line per failed check and the number of checks; the exit
// code is the number of failures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework.h"

namespace {

// Runs a list of checks from InitInstance, on the main thread and in a fixed order, and turns the
// failure count into the exit code through ExitInstance. Each check makes its own windows or GDI
// objects and reports through Check, which keeps the two counters. Two links between the parts are
// easy to miss: timerWatch connects the message box check with the application's message filter,
// and the ZRT_UI_SCRIPT variable is cleared for that check but set for the unattended one. The
// resource check loads a library that stays in the process, so its first step needs a process
// without it.
int failures = 0;
int checks = 0;

// A passing check prints nothing. The last error is whatever the thread holds when the failure is
// printed, so it explains the failure when the checked call was the last to set it and may be
// stale otherwise.
void Check(bool passed, const std::string& what) {
  ++checks;
  if (passed) return;
  std::printf("FAIL %s (last error %lu)\n", what.c_str(), static_cast<unsigned long>(GetLastError()));
  ++failures;
}

// Gives the word at a zero-based index, which must not be negative; an index past the last word
// gives an empty string.
std::string Argument(int index) {
  // The command line after the program name: "<library> <folder>", neither with blanks.
  std::string arguments = AfxGetApp()->m_lpCmdLine ? AfxGetApp()->m_lpCmdLine : "";
  std::vector<std::string> words;
  size_t start = 0;
  while (start < arguments.size()) {
    size_t end = arguments.find(' ', start);
    if (end == std::string::npos) end = arguments.size();
    // Two blanks in a row make an empty piece, which is skipped. For "a.dll  out" the first word
    // ends at 5, the search from 6 finds the blank at 6 and adds nothing, and the search from 7
    // finds no blank, so the word runs to the end, 10.
    if (end > start) words.push_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  return index < static_cast<int>(words.size()) ? words[index] : "";
}

// A file that cannot be opened gives the same empty string as an empty file, so a transcript that
// was not written shows up later as a wrong number of lines.
std::string ReadWhole(const std::string& path) {
  std::string contents;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return contents;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

// Replaces what the file held. A failure is not reported here: it shows in the checks that depend
// on the contents. The handle is closed before returning, which matters because the share mode 0
// keeps others from opening the file meanwhile.
void WriteWhole(const std::string& path, const std::string& contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(file);
}

// Called anew for each window, so the checks count on the same style and cursor being accepted
// repeatedly within one process.
LPCTSTR PlainClass() { return AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW)); }

// --- windows ------------------------------------------------------------------------------

// Records the messages its object saw and how its window ended.
class RecordingWnd : public CWnd {
 public:
  explicit RecordingWnd(bool refuseCreate = false) : refuseCreate_(refuseCreate) {}
  std::vector<UINT> seen;
  HWND handleAtNcCreate = nullptr;
  bool attachedAtNcCreate = false;
  int postNcDestroys = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Sampled while the message is being handled: once CreateEx has returned, the object is
    // attached anyway and nothing would tell when that happened.
    if (message == WM_NCCREATE) {
      handleAtNcCreate = m_hWnd;
      attachedAtNcCreate = m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this;
    }
    // Other messages are left out, so that the positions in seen can be compared without depending
    // on what else the system sends during creation.
    if (message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
        message == WM_NCDESTROY) {
      seen.push_back(message);
    }
    // The answer -1 to WM_CREATE makes the system destroy the window and fail the creation. The
    // message is recorded first, so a refused window still shows that it got this far.
    if (message == WM_CREATE && refuseCreate_) return -1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Counts and releases nothing: the objects are locals or members, so deleting them here would
  // free memory that was not allocated on its own.
  void PostNcDestroy() override { ++postNcDestroys; }

 private:
  bool refuseCreate_;
};

// A window whose WM_CREATE makes a child with an object of its own.
class ParentWnd : public RecordingWnd {
 public:
  RecordingWnd child;
  BOOL childCreated = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE) {
      // Runs while the parent's own CreateEx is still under way, so two creations are nested and
      // the framework must give each new window its own object. Passing this as the parent also
      // needs the parent's handle to be attached by now.
      childCreated = child.CreateEx(0, PlainClass(), "child", WS_CHILD, CRect(0, 0, 10, 10),
                                    this, 7);
    }
    return RecordingWnd::WindowProc(message, wParam, lParam);
  }
};

void CheckCreationAttachesBeforeTheFirstMessage() {
  RecordingWnd window;
  const BOOL created = window.CreateEx(0, PlainClass(), "checked", WS_POPUP, 0, 0, 20, 20,
                                       nullptr, nullptr);
  Check(created, "CreateEx makes the window");
  Check(window.attachedAtNcCreate, "the object is attached when WM_NCCREATE comes");
  // The size is tested first, so that a window which saw too few messages fails the check instead
  // of reading past the end of the vector.
  Check(window.seen.size() >= 2 && window.seen[0] == WM_NCCREATE && window.seen[1] == WM_CREATE,
        "the object sees WM_NCCREATE, then WM_CREATE");
  // Kept in a local because destroying the window clears m_hWnd, and the lookup afterwards needs
  // the old value.
  HWND handle = window.m_hWnd;
  Check(CWnd::FromHandlePermanent(handle) == &window, "FromHandlePermanent finds the object");
  window.DestroyWindow();
  Check(window.m_hWnd == nullptr && CWnd::FromHandlePermanent(handle) == nullptr,
        "WM_NCDESTROY detaches the object");
  Check(window.postNcDestroys == 1, "PostNcDestroy runs once after the window ends");
  Check(!window.seen.empty() && window.seen.back() == WM_NCDESTROY, "WM_NCDESTROY comes last");
}

// Covers the two ways a creation can fail: a window that existed for a moment and one that never
// did. Both must end in one PostNcDestroy, since an object that frees itself there would leak with
// none and be freed twice with two.
void CheckRefusedCreationEndsOnce() {
  RecordingWnd window(true);
  const BOOL created = window.CreateEx(0, PlainClass(), "refused", WS_POPUP, 0, 0, 20, 20,
                                       nullptr, nullptr);
  Check(!created, "a window that refuses WM_CREATE is not made");
  Check(window.postNcDestroys == 1, "a refused window ends in PostNcDestroy exactly once");
  Check(window.m_hWnd == nullptr, "a refused window leaves the object detached");

  // With an unknown class no window exists at any time, so no WM_NCDESTROY can lead to
  // PostNcDestroy; the framework has to make that call from the failed CreateEx itself.
  RecordingWnd neverMade;
  Check(!neverMade.CreateEx(0, "NoSuchWindowClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr),
        "CreateEx of an unknown class fails");
  Check(neverMade.postNcDestroys == 1 && neverMade.seen.empty(),
        "a window that never existed ends in PostNcDestroy once, without messages");
}

void CheckChildrenMadeDuringCreationKeepTheirObjects() {
  ParentWnd parent;
  parent.CreateEx(0, PlainClass(), "parent", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr);
  Check(parent.childCreated, "a child made in WM_CREATE is made");
  Check(parent.child.m_hWnd && parent.child.m_hWnd != parent.m_hWnd,
        "the child's object has the child's window, not its parent's");
  Check(CWnd::FromHandlePermanent(parent.m_hWnd) == &parent,
        "the parent keeps its own object after its child's creation");
  Check(parent.child.GetParent() == &parent, "GetParent gives the parent's object");
  // The system destroys the child along with its parent, without a call on the child's object, so
  // the child's count of 1 shows that its own messages still reached it.
  parent.DestroyWindow();
  Check(parent.child.postNcDestroys == 1 && parent.postNcDestroys == 1,
        "destroying the parent ends both objects once");
}

// The window is made with the plain Win32 call, so no CWnd object of the program belongs to it.
// FromHandle has to supply one, while FromHandlePermanent must go on reporting none.
void CheckStandInsOfForeignWindows() {
  HWND foreign = CreateWindowExA(0, PlainClass(), "foreign", WS_POPUP, 0, 0, 5, 5, nullptr,
                                 nullptr, AfxGetInstanceHandle(), nullptr);
  CWnd* standIn = CWnd::FromHandle(foreign);
  Check(standIn && standIn->m_hWnd == foreign, "FromHandle gives a stand-in for a foreign window");
  Check(CWnd::FromHandle(foreign) == standIn, "the stand-in is kept while its window lives");
  Check(CWnd::FromHandlePermanent(foreign) == nullptr, "a stand-in is not a permanent object");
  DestroyWindow(foreign);
  Check(CWnd::FromHandle(foreign) == nullptr, "FromHandle of a destroyed window is null");
}

// --- message filter inside the system's modal loops ----------------------------------------------

// Counts thread timer ticks in the application's filter while the box is up.
struct TimerWatch {
  bool active = false;
  int ticks = 0;
};
// With the 50 ms timer, 20 ticks are about one second of waiting for the box to become active.
const int kTicksBeforeQuit = 20;
TimerWatch timerWatch;

void CheckFilterSeesTimersInsideMessageBox() {
  // Removes the variable, so that no script answers the box and the system's own modal loop runs.
  SetEnvironmentVariableA("ZRT_UI_SCRIPT", nullptr);
  // A timer without a window posts WM_TIMER with a null window handle to the thread's queue. No
  // window procedure gets such a tick, which is why the filter is the place to see it.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  timerWatch = TimerWatch{true, 0};
  const int answer = AfxMessageBox("The filter answers this box.", MB_YESNO);
  timerWatch.active = false;
  KillTimer(nullptr, timer);
  MSG quit{};
  // Takes out the WM_QUIT that the filter posts when it gives up. Left in the queue, it would end
  // the modal loops of the checks that follow.
  const bool quitNeeded = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  Check(!quitNeeded, "the box is the active window while it is up");
  Check(timerWatch.ticks >= 2, "the thread timer's WM_TIMER reaches PreTranslateMessage inside "
                               "MessageBoxA (" + std::to_string(timerWatch.ticks) + " ticks)");
  Check(answer == IDYES, "the box gives the answer of the button that was pressed");
}

// --- resources and GDI --------------------------------------------------------------------------

void CheckResourceSearch(const std::string& library) {
  const LPCTSTR splash = MAKEINTRESOURCE(5000);
  // Has to come before LoadLibraryA: afterwards the search finds the bitmap in the library, and
  // the fallback to the application's module would no longer be what is tested.
  Check(AfxFindResourceHandle(splash, RT_BITMAP) == AfxGetInstanceHandle(),
        "without the library a missing resource gives the application's module");
  HMODULE module = LoadLibraryA(library.c_str());
  Check(module != nullptr, "the resource library loads");
  Check(AfxFindResourceHandle(splash, RT_BITMAP) == module,
        "AfxFindResourceHandle finds BITMAP 5000 in the loaded library");
  Check(AfxFindResourceHandle(MAKEINTRESOURCE(300), RT_DIALOG) == AfxGetInstanceHandle(),
        "the application's own module holds its dialog template");
  // Differs from the first check in that the library is loaded now: the search goes through it
  // too, finds nothing and still falls back to the application.
  Check(AfxFindResourceHandle(MAKEINTRESOURCE(4999), RT_BITMAP) == AfxGetInstanceHandle(),
        "a resource that no module holds gives the application's module");
  CBitmap bitmap;
  Check(bitmap.LoadBitmap(5000) && bitmap.m_hObject, "CBitmap::LoadBitmap finds the library's bitmap");
  BITMAP size{};
  Check(bitmap.GetBitmap(&size) && size.bmWidth > 0 && size.bmHeight > 0, "the bitmap has a size");
}

void CheckGdiWrappers() {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
  LOGFONT description{};
  // A negative height asks for the height of the characters, a positive one for that of the whole
  // cell.
  description.lfHeight = -11;
  std::strcpy(description.lfFaceName, "Tahoma");
  HFONT font = CreateFontIndirectA(&description);
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
  // The lambdas in the table capture nothing, so they convert to plain function pointers and the
  // four kinds fit in one array.
  struct Kind {
    HGDIOBJ handle;
    const char* name;
    bool (*isKind)(CGdiObject*);
  };
  const Kind kinds[] = {
      {brush, "brush", [](CGdiObject* o) { return dynamic_cast<CBrush*>(o) != nullptr; }},
      {pen, "pen", [](CGdiObject* o) { return dynamic_cast<CPen*>(o) != nullptr; }},
      {font, "font", [](CGdiObject* o) { return dynamic_cast<CFont*>(o) != nullptr; }},
      {bitmap, "bitmap", [](CGdiObject* o) { return dynamic_cast<CBitmap*>(o) != nullptr; }},
  };
  for (const Kind& kind : kinds) {
    CGdiObject* wrapper = CGdiObject::FromHandle(kind.handle);
    // FromHandle returns the base type, so the dynamic_cast behind isKind shows which class was
    // really built. The null test comes first because the last part reads a member of the wrapper.
    Check(wrapper && kind.isKind(wrapper) && wrapper->m_hObject == kind.handle,
          std::string("FromHandle of a ") + kind.name + " gives a wrapper of its kind");
    Check(CGdiObject::FromHandle(kind.handle) == wrapper,
          std::string("FromHandle of a ") + kind.name + " gives the same wrapper again");
  }
  // This object owns its brush, so the lookup must give its own address and not a second wrapper
  // for the same handle.
  CBrush owned(RGB(4, 5, 6));
  Check(CGdiObject::FromHandle(owned.m_hObject) == &owned, "FromHandle finds the program's own wrapper");
  Check(CDC::FromHandle(memory) && CDC::FromHandle(memory)->m_hDC == memory,
        "CDC::FromHandle wraps a memory DC");
  // The pen is missing here because it is a stock object, which belongs to the system and not to
  // the program.
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteDC(memory);
  Check(CDC::FromHandle(memory) == nullptr, "CDC::FromHandle of a deleted DC is null");
  // The system may use a freed handle value again for a new object, so a wrapper is accepted if
  // the handle names a live object at this point.
  Check(CGdiObject::FromHandle(brush) == nullptr || GetObjectType(brush) != 0,
        "FromHandle of a deleted object gives no wrapper of it");
}

// --- the unattended back end ----------------------------------------------------------------

// The program's dialog template (check_dialog.rc).
const UINT kCheckDialog = 300;

class CheckDialog : public CDialog {
 public:
  CheckDialog() : CDialog(kCheckDialog) {}
  int dontDisplay = 0;
  bool initialised = false;

 protected:
  BOOL OnInitDialog() override {
    initialised = true;
    return CDialog::OnInitDialog();
  }
  // The exchange carries the direction: the same line sets the check box from dontDisplay or
  // stores the box's state in dontDisplay.
  void DoDataExchange(CDataExchange* exchange) override { DDX_Check(exchange, 1002, dontDisplay); }
  // These pairs appear in the dialog's transcript line between "answer" and "scripted", as the
  // expected text below shows.
  std::vector<std::pair<std::string, int>> TranscriptFields() const override {
    return {{"dontDisplay", dontDisplay}};
  }
};

// The transcript line without the dialog's size, which is the platform's (dialog units).
std::string WithoutSize(const std::string& line) {
  const size_t width = line.find(",\"width\":");
  const size_t answer = line.find(",\"answer\":");
  // A line without a width, such as a message box's, comes back unchanged. In a dialog's line the
  // part from ,"width": up to ,"answer": goes, so {"a":1,"width":9,"height":8,"answer":"IDOK"}
  // becomes {"a":1,"answer":"IDOK"}.
  if (width == std::string::npos || answer == std::string::npos || answer < width) return line;
  return line.substr(0, width) + line.substr(answer);
}

void CheckUnattendedAnswersAndTranscript(const std::string& folder) {
  const std::string script = folder + "\\ui-script.txt";
  const std::string transcript = folder + "\\ui-transcript.jsonl";
  // The "#" line and the blank line must not count as answers. "yes" goes to the first box and the
  // two clicks to the dialog, which leaves nothing for the last two boxes; they have to fall back
  // to their defaults.
  WriteWhole(script, "# answers\r\nyes\r\n\r\nclick 1002\r\nclick 1\r\n");
  // The transcript is appended to, so lines from an earlier run would spoil the count and the
  // comparison.
  DeleteFileA(transcript.c_str());
  SetEnvironmentVariableA("ZRT_UI_SCRIPT", script.c_str());
  SetEnvironmentVariableA("ZRT_UI_TRANSCRIPT", transcript.c_str());

  Check(AfxMessageBox("Go on?\n\"quoted\" \xE9", MB_YESNO) == IDYES,
        "a Yes/No box takes YES from the script");
  CheckDialog dialog;
  const INT_PTR result = dialog.DoModal();
  Check(dialog.initialised, "DoModal runs OnInitDialog");
  Check(result == IDOK, "click 1 ends the dialog with IDOK");
  Check(dialog.dontDisplay == 1, "click 1002 ticks the check box, which DDX_Check saves");
  Check(dialog.m_hWnd == nullptr, "the dialog's window is gone after DoModal");
  Check(AfxMessageBox("Nothing left.", MB_YESNO) == IDNO,
        "a Yes/No box with no line left is answered No");
  Check(AfxMessageBox("Still nothing.") == IDOK, "an OK box with no line left is answered OK");
  SetEnvironmentVariableA("ZRT_UI_SCRIPT", nullptr);
  SetEnvironmentVariableA("ZRT_UI_TRANSCRIPT", nullptr);

  std::vector<std::string> lines;
  const std::string contents = ReadWhole(transcript);
  for (size_t start = 0; start < contents.size();) {
    const size_t end = contents.find('\n', start);
    // Text after the last line break is not taken as a line, so a record that was cut off makes
    // the count wrong.
    if (end == std::string::npos) break;
    lines.push_back(contents.substr(start, end - start));
    start = end + 1;
  }
  const std::string caption = AfxGetApp()->m_pszAppName;
  // Whole lines are compared, so the order of the keys and of the controls (2, 1, 1001, 1002) is
  // part of the format being checked.
  const std::vector<std::string> expected = {
      "{\"event\":\"messagebox\",\"caption\":\"" + caption +
          "\",\"text\":\"Go on?\\n\\\"quoted\\\" \\u00e9\",\"buttons\":\"YESNO\",\"answer\":\"YES\","
          "\"scripted\":true}",
      "{\"event\":\"dialog\",\"template\":300,\"caption\":\"Check dialog\",\"controls\":{\"2\":"
      "\"Cancel\",\"1\":\"OK\",\"1001\":\"first line\",\"1002\":\"Tick me\"},"
      "\"answer\":\"IDOK\",\"dontDisplay\":1,\"scripted\":true}",
      "{\"event\":\"messagebox\",\"caption\":\"" + caption +
          "\",\"text\":\"Nothing left.\",\"buttons\":\"YESNO\",\"answer\":\"NO\",\"scripted\":false}",
      "{\"event\":\"messagebox\",\"caption\":\"" + caption +
          "\",\"text\":\"Still nothing.\",\"buttons\":\"OK\",\"answer\":\"OK\",\"scripted\":false}",
  };
  Check(lines.size() == expected.size(),
        "the transcript has one line per box and dialog (" + std::to_string(lines.size()) + ")");
  // Stops at the shorter list: a missing line has already failed the count above and must not lead
  // to a read past the end.
  for (size_t i = 0; i < expected.size() && i < lines.size(); ++i) {
    Check(WithoutSize(lines[i]) == expected[i], "transcript line " + std::to_string(i + 1) +
                                                     " is exact: " + lines[i]);
  }
  // The comparison above dropped the size, so here its presence alone is checked, not its values.
  Check(lines.size() > 1 && lines[1].find(",\"width\":") != std::string::npos &&
            lines[1].find(",\"height\":") != std::string::npos,
        "the dialog's line has its size");
}

class CheckApp : public CWinApp {
 public:
  // The expected transcript captions are built from m_pszAppName, so they follow this name.
  CheckApp() : CWinApp("FrameworkCheck") {}

  BOOL InitInstance() override {
    CheckCreationAttachesBeforeTheFirstMessage();
    CheckRefusedCreationEndsOnce();
    CheckChildrenMadeDuringCreationKeepTheirObjects();
    CheckStandInsOfForeignWindows();
    CheckGdiWrappers();
    CheckResourceSearch(Argument(0));
    CheckFilterSeesTimersInsideMessageBox();
    CheckUnattendedAnswersAndTranscript(Argument(1));
    std::printf("%d checks, %d failed\n", checks, failures);
    std::fflush(stdout);
    return FALSE;  // no message loop: ExitInstance gives the result
  }

  int ExitInstance() override { return failures; }

  // The box is the active window while it is up: from the second tick on, its Yes button is
  // pressed; a box that never becomes active is ended by WM_QUIT instead, so that the check
  // fails rather than waits.
  BOOL PreTranslateMessage(MSG* msg) override {
    // The order of the conditions matters: the increment comes last, so it counts thread timer
    // ticks alone, and those only while the box check is active. The first tick does nothing but
    // count; each later one presses the button again until the box has gone.
    if (timerWatch.active && msg->message == WM_TIMER && msg->hwnd == nullptr &&
        ++timerWatch.ticks >= 2) {
      if (HWND box = GetActiveWindow()) {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      } else if (timerWatch.ticks == kTicksBeforeQuit) {
        // The comparison is for equality, so that WM_QUIT is posted once and not again at ticks
        // 21, 22 and so on.
        PostQuitMessage(0);
      }
    }
    return CWinApp::PreTranslateMessage(msg);
  }
};

// Constructed before the framework's entry point runs, which is how the entry point and AfxGetApp
// come to find an application object.
CheckApp theCheckApp;

}  // namespace
