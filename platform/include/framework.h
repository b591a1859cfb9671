// framework.h: the subset of the MFC application framework that the launcher calls, on top of
// win32.h. The classes keep the framework's names, members and virtual operations; each group
// says what they guarantee. They are written against the Win32 API alone (platform/framework/),
// so the same code runs over the system on Windows and over our layer on Linux.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win32.h"

// ---------------------------------------------------------------------------------------------
// Resource search (it needs no window).
//
// AfxFindResourceHandle looks for a resource in the application's own module first, then in the
// process's other modules in load order (the loader's list, EnumProcessModules), and
// returns the first module that holds it; when none does it returns the application's module,
// so that the FindResourceA that follows fails.

HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);

// --- application, threads and windows ----------------------------------------------------------
//
// Run-time classes. DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give a class its run-time class record,
// whose m_lpszClassName is the class's own name as written ("MainWnd"); a class without them
// answers with its nearest base's record.

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
};

#define RUNTIME_CLASS(class_name) \
  (const_cast<CRuntimeClass*>(&class_name::class##class_name))
#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass class##class_name;       \
  CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
  const CRuntimeClass class_name::class##class_name = {                                  \
      #class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, nullptr,                \
      RUNTIME_CLASS(base_class_name)};                                                   \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// ---------------------------------------------------------------------------------------------
// Message maps. A class with DECLARE_MESSAGE_MAP() lists its handlers between
// BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP(); a message is looked up in the most
// derived map first, then in each base's map. Each entry carries a small adapter that unpacks
// wParam / lParam into the handler's arguments, so handlers keep the framework's signatures:
//   ON_WM_CREATE        int OnCreate(LPCREATESTRUCT)       (-1 refuses the window)
//   ON_WM_DESTROY       void OnDestroy()
//   ON_WM_CLOSE         void OnClose()
//   ON_WM_PAINT         void OnPaint()
//   ON_WM_TIMER         void OnTimer(UINT_PTR id)
//   ON_WM_SIZE          void OnSize(UINT type, int cx, int cy)
//   ON_WM_SIZING        void OnSizing(UINT side, LPRECT rect)
//   ON_WM_LBUTTONDOWN   void OnLButtonDown(UINT flags, CPoint point)
//   ON_WM_SETCURSOR     BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message)
//   ON_WM_SYSCOLORCHANGE void OnSysColorChange()
//   ON_WM_ERASEBKGND    BOOL OnEraseBkgnd(CDC* dc)         (CDC comes with the GDI classes)
//   ON_MESSAGE(msg, f)  LRESULT f(WPARAM, LPARAM)
//   ON_COMMAND(id, f)   void f()                           (WM_COMMAND of a menu / accelerator
//                                                           or a control's notification 0)
//   ON_CONTROL(code, id, f), ON_BN_CLICKED(id, f)   void f()
//   ON_NOTIFY(code, id, f)   void f(NMHDR*, LRESULT*)
// A handler that wants the default processing calls CWnd::Default().

class CCmdTarget;
typedef LRESULT (*AFX_PMSGHANDLER)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_*; 0 ends the map
  UINT nCode;     // control notification code (WM_COMMAND, WM_NOTIFY)
  UINT nID;       // first control / command id (WM_COMMAND, WM_NOTIFY)
  UINT nLastID;
  AFX_PMSGHANDLER pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
    typedef theClass ThisClass;                                                           \
    typedef baseClass TheBaseClass;                                                       \
    static_assert(sizeof(ThisClass*) > 0, "message map of a complete class");             \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                                \
  {0, 0, 0, 0, nullptr}};                                                                \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                    \
  }

#define ZRT_MSG_ENTRY(message, code, first, last, body)                                  \
  {message, code, first, last,                                                           \
   [](CCmdTarget* zrtTarget, WPARAM wParam, LPARAM lParam) -> LRESULT {                  \
     ThisClass* self = static_cast<ThisClass*>(zrtTarget);                               \
     (void)self; (void)wParam; (void)lParam;                                             \
     body                                                                                \
   }},

#define ON_WM_CREATE() \
  ZRT_MSG_ENTRY(WM_CREATE, 0, 0, 0, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)
#define ON_WM_DESTROY() ZRT_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return 0;)
#define ON_WM_CLOSE() ZRT_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return 0;)
#define ON_WM_PAINT() ZRT_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return 0;)
#define ON_WM_TIMER() \
  ZRT_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
#define ON_WM_SIZE()                                                                  \
  ZRT_MSG_ENTRY(WM_SIZE, 0, 0, 0,                                                     \
                self->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), \
                             static_cast<short>(HIWORD(lParam)));                     \
                return 0;)
#define ON_WM_SIZING()                                                              \
  ZRT_MSG_ENTRY(WM_SIZING, 0, 0, 0,                                                 \
                self->OnSizing(static_cast<UINT>(wParam), reinterpret_cast<LPRECT>(lParam)); \
                return TRUE;)
#define ON_WM_LBUTTONDOWN()                                                          \
  ZRT_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0,                                             \
                self->OnLButtonDown(static_cast<UINT>(wParam),                       \
                                    CPoint(static_cast<short>(LOWORD(lParam)),       \
                                           static_cast<short>(HIWORD(lParam))));     \
                return 0;)
#define ON_WM_SETCURSOR()                                                             \
  ZRT_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                \
                return self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                         LOWORD(lParam), HIWORD(lParam));)
#define ON_WM_SYSCOLORCHANGE() \
  ZRT_MSG_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, self->OnSysColorChange(); return 0;)
#define ON_WM_ERASEBKGND()                                                            \
  ZRT_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0,                                               \
                return self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));)
#define ON_MESSAGE(message, memberFxn) \
  ZRT_MSG_ENTRY(message, 0, 0, 0, return (self->*(memberFxn))(wParam, lParam);)
#define ON_CONTROL(code, id, memberFxn) \
  ZRT_MSG_ENTRY(WM_COMMAND, code, id, id, (self->*(memberFxn))(); return 0;)
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                                               \
  ZRT_MSG_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id,                          \
                LRESULT zrtResult = 0;                                               \
                (self->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), &zrtResult);  \
                return zrtResult;)

// The command that opens the application's help.
#define ID_HELP 0xE146

// A command target: an object with a message map.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Looks the command up in this object's message maps (WM_COMMAND entries of that id and
  // notification code) and runs it; FALSE when no entry takes it.
  virtual BOOL OnCmdMsg(UINT id, int code);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 public:
  // The first entry of this object's maps for the message (and, for WM_COMMAND / WM_NOTIFY,
  // the code and id), or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

// Points, sizes and rectangles with the framework's conveniences.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT: converts as the framework's does
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// ---------------------------------------------------------------------------------------------
// Windows. A CWnd is attached to its window (m_hWnd) from the window's creation
// (before WM_NCCREATE and WM_CREATE are handled) until WM_NCDESTROY; during that time the
// window's messages reach WindowProc, which looks them up in the message maps and else gives
// them to DefWindowProc (the window class's own procedure, or the one that was there before
// SubclassWindow). After WM_NCDESTROY the object is detached and PostNcDestroy is called,
// which does nothing by default (a class that allocates its objects with new deletes itself
// there). When the application's main window is destroyed, the framework clears m_pMainWnd.
// A failed CreateEx ends in PostNcDestroy exactly once too: through WM_NCDESTROY when the
// window had come to exist, else directly; so the caller of a failed CreateEx never deletes a
// self-deleting object. Before PostNcDestroy the framework forgets the object (handle map,
// m_pMainWnd); the base PostNcDestroy uses nothing of it, so an override may delete the object
// and then call the base. CreateEx attaches the object through a thread hook (WH_CBT,
// HCBT_CREATEWND) that subclasses the new window to AfxWndProc; windows made meanwhile by the
// window's own creation (children made in WM_CREATE) are not the object's.
//
// When ZRT_UI_TRANSCRIPT is set, a top-level WS_POPUP window without a caption that a CWnd owns
// writes {"event":"splash","width":W,"height":H,"x":X,"y":Y} (its window rectangle) the first
// time it is shown (WM_SHOWWINDOW).

class CWinThread;
class CWinApp;
struct CCreateContext;
namespace zrt::framework {
class CreationHook;
}

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;  // destroys the window when it still exists
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;

  // As in the framework, but on a valid object only: a caller with a pointer that may be
  // null tests it first.
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to the handle; for a window that no CWnd owns, a framework-owned
  // stand-in that lives as long as the window (and, for the desktop window, for ever). Null
  // for a null or destroyed handle.
  static CWnd* FromHandle(HWND window);
  static CWnd* FromHandlePermanent(HWND window);  // only attached objects, never a stand-in
  BOOL Attach(HWND window);
  HWND Detach();
  BOOL SubclassWindow(HWND window);  // attaches and routes the window's messages to this object
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Create makes a child window: the framework adds WS_CHILD to the style.
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id, CCreateContext* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                        int x, int y, int width, int height, HWND parent, HMENU idOrMenu,
                        LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL OnCmdMsg(UINT id, int code) override;  // this window's map, then the application's
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  // The default processing of the message being handled now (the framework keeps it per
  // thread while WindowProc runs).
  LRESULT Default();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL IsDialogMessage(LPMSG msg);

  // Focus and activation (see win32.h).
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  CWnd* SetActiveWindow();

  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR text, int size) const;
  int GetWindowTextLength() const;
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void GetClientRect(LPRECT rect) const;
  void GetWindowRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ScreenToClient(LPPOINT point) const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc);
  BOOL KillTimer(UINT_PTR id);

  // Placement, styles and repainting (framework_window_placement.cpp).
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  // Centres on the alternate owner when given and visible, else on the screen (top-level) or
  // the parent's client area (child).
  void CenterWindow(CWnd* alternateOwner = nullptr);
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);  // flags: SetWindowPos flags
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void SetFont(class CFont* font, BOOL redraw = TRUE);
  class CFont* GetFont() const;

 protected:
  WNDPROC m_pfnSuper;  // the procedure that DefWindowProc hands messages to

  afx_msg void OnNcDestroy();

  DECLARE_MESSAGE_MAP()
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class zrt::framework::CreationHook;  // attaches the object to its new window
};

// The window procedure of every window that a CWnd owns: finds the CWnd and calls its
// WindowProc, keeping the message for CWnd::Default.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) and returns the name of a window class with these attributes, as
// "Afx:<style>:<cursor>:<brush>:<icon>" in hexadecimal. The name stays valid for the process.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                            HBRUSH background = nullptr, HICON icon = nullptr);

// ---------------------------------------------------------------------------------------------
// Threads and the application.
//
// The program's one CWinApp object (a static object of the program) is the main thread's
// CWinThread: the thread that constructs it is the main thread. The program's entry point is
// the framework's WinMain (platform_framework_main; on Linux the layer's main first checks that
// the user interface can be shown, then calls it), which calls AfxWinMain: it runs the
// application's InitInstance, then Run when that gave TRUE; otherwise it destroys the main
// window if there is one and calls ExitInstance. The result of Run (or of ExitInstance) is
// the process's exit code, delivered through ExitProcess, which destroys the static objects.
//
// Run is the message loop: GetMessageA, then the application's PreTranslateMessage, then
// TranslateMessage and DispatchMessageA unless PreTranslateMessage took the message; at
// WM_QUIT it returns ExitInstance(). Every modal loop on the main thread passes its messages
// through the same PreTranslateMessage: the framework's own (dialogs) call it directly, and the
// system's (MessageBoxA) through the message filter hook (WH_MSGFILTER) that the application
// object installs for the main thread when it is made.
//
// m_pszAppName is allocated with malloc: a program may replace it with free and _strdup. Until
// then it holds the name given to the constructor, else the executable's file name without
// its extension.

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();

  CWnd* m_pMainWnd;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  MSG m_msgCur;  // the message the message loop is handling

  virtual BOOL InitInstance();  // FALSE: the thread (the application) ends
  virtual int Run();
  // The framework's filter: offers the message to the CWnd of its window and to each of its
  // parents (CWnd::PreTranslateMessage) up to the main window; TRUE when one took it.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PumpMessage();  // one GetMessage / filter / dispatch; FALSE at WM_QUIT
  virtual int ExitInstance();  // returns the exit code of WM_QUIT (m_msgCur.wParam)
  virtual CWnd* GetMainWnd();
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName;  // malloc'd (see above); the caption of AfxMessageBox
  LPCTSTR m_pszExeName;  // the executable's file name without extension
  HINSTANCE m_hInstance;
  LPTSTR m_lpCmdLine;    // the command line after the program name
  int m_nCmdShow;

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;
  // Shows a message box captioned with m_pszAppName (see AfxMessageBox).
  virtual int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId);

  // The help command (ID_HELP). There is no help viewer on this platform: the command is
  // accepted and nothing is shown.
  afx_msg void OnHelp();

  DECLARE_MESSAGE_MAP()
};

// The framework's entry point: WinMain (of platform_framework_main) calls it. It runs the
// application's InitInstance, then Run when that gave TRUE, else destroys the main window if
// there is one and calls ExitInstance; the result ends the process through ExitProcess.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPTSTR commandLine, int show);

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();  // the application on the main thread, null on other threads
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// AfxMessageBox shows a modal box with the text, captioned with the application's name, and
// returns IDOK, IDYES or IDNO. type is MB_OK or MB_YESNO (icon flags are accepted); help id 0.
// The box is the system's MessageBoxA, owned by the main window on the main thread (on Linux
// the layer's main thread shows a box that another thread asks for, while that thread waits).
//
// Unattended mode (ZRT_UI_SCRIPT set) shows no box: each box takes the next line of the script
// (OK, YES, NO) on the thread that asks, and
// ZRT_UI_SCRIPT=- reads those lines from standard input after printing the box to standard
// output (the terminal front end, which quotes a line that does not fit and asks again). A box
// that finds no line left (or a script file's line that does not fit it) is answered as
// unscripted: OK with IDOK, Yes/No with IDNO. ZRT_UI_TRANSCRIPT=<file>
// receives a JSON line per box:
//   {"event":"messagebox","caption":..,"text":..,"buttons":"OK"|"YESNO",
//    "answer":"OK"|"YES"|"NO","scripted":true|false}
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// ShellExecuteA(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL) for a link the player
// clicks; on Windows the shell is loaded at the first call, not with the program.
void AfxOpenWithShell(LPCSTR verb, LPCSTR file);

// --- drawing, controls and dialogs -------------------------------------------------------------
//
// GDI object wrappers. A wrapper owns the object it holds: its destructor deletes it (Detach
// gives it up first). FromHandle gives a framework-owned wrapper of a handle that no wrapper
// of the caller holds; it lives until the object is deleted.

class CDC;

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }  // on a valid object only
  operator HGDIOBJ() const { return m_hObject; }
  static CGdiObject* FromHandle(HGDIOBJ object);
  BOOL Attach(HGDIOBJ object);  // FALSE for a null handle
  HGDIOBJ Detach();
  BOOL DeleteObject();          // FALSE when nothing is held
  int GetObject(int size, LPVOID buffer) const;
  BOOL CreateStockObject(int index);
};

class CBitmap : public CGdiObject {
 public:
  static CBitmap* FromHandle(HBITMAP bitmap);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL LoadBitmap(UINT id);  // from AfxFindResourceHandle's module
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
};

class CFont : public CGdiObject {
 public:
  static CFont* FromHandle(HFONT font);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONT* font);
  // pointSize in tenths of a point; the height for the DC's (else the screen's) 96 pixels
  // per inch, as a character height (negative lfHeight).
  BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  static CBrush* FromHandle(HBRUSH brush);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF colour);
};

class CPen : public CGdiObject {
 public:
  static CPen* FromHandle(HPEN pen);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

// Device contexts. A CDC that created its DC (CreateCompatibleDC) deletes it when it ends.
class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }  // on a valid object only
  operator HDC() const { return m_hDC; }
  static CDC* FromHandle(HDC dc);  // null for a null handle
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Each returns the wrapper of the object it replaced (FromHandle).
  CGdiObject* SelectObject(CGdiObject* object);
  CBitmap* SelectObject(CBitmap* bitmap);
  CFont* SelectObject(CFont* font);
  CBrush* SelectObject(CBrush* brush);
  CPen* SelectObject(CPen* pen);
  CGdiObject* SelectStockObject(int index);

  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF colour);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
              DWORD rop);
  int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format);
  BOOL TextOut(int x, int y, LPCTSTR text, int length);
  UINT SetTextAlign(UINT align);
  CPoint SetViewportOrg(int x, int y);
  CPoint GetViewportOrg() const;
  int SetBkMode(int mode);
  COLORREF SetBkColor(COLORREF colour);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  COLORREF GetPixel(int x, int y) const;
};

// BeginPaint / EndPaint around the object's life.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

// GetDC / ReleaseDC around the object's life.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// Controls: the system's BUTTON, EDIT and STATIC window classes. Buttons send
// WM_COMMAND with BN_CLICKED to their parent when clicked (a BS_AUTOCHECKBOX toggles its
// check first); a read-only multi-line edit box wraps its text at words and scrolls it
// vertically (wheel, scroll bar, EM_LINESCROLL). A static control sends nothing unless it has
// SS_NOTIFY; without it, mouse messages and WM_SETCURSOR pass it by, as on Windows.

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)

 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetFirstVisibleLine() const;
  int GetLineCount() const;
  void LineScroll(int lines, int chars = 0);
};

// Dialogs. A dialog template is an RT_DIALOG resource (DLGTEMPLATEEX, as a resource script's
// DIALOGEX statement compiles) of the module that AfxFindResourceHandle names. Positions are
// dialog units of the dialog font, which the system converts.
//
// DoModal disables the owner (the parent given to the constructor), makes the dialog hidden
// with CreateDialogIndirectParamA, attaching the object to its window before the window's first
// message, so that WM_INITDIALOG reaches OnInitDialog (TRUE puts the focus on the first tab
// stop), shows the dialog and runs a modal loop on the main thread that passes every message
// through the application's PreTranslateMessage. IDOK runs OnOK (UpdateData(TRUE), then
// EndDialog(IDOK)); IDCANCEL, Escape and the close box run OnCancel (EndDialog(IDCANCEL)).
// DoModal returns the EndDialog result, -1 when the template is missing or the window cannot
// be made.
//
// Unattended mode: the dialog is never shown; it takes the script's lines in order, each acted
// on as the user's action: "click <id>" clicks the control (an automatic check box toggles,
// the dialog hears BN_CLICKED; a disabled control ignores it), "escape"
// presses Escape, "close" the close box. A box that the dialog opens takes its own line. No
// line left (or a script file's line that does not fit) ends the dialog as Escape does,
// unscripted. With ZRT_UI_SCRIPT=- the dialog is printed to standard output (each control's id
// and text, a check box with its state; again after anything changed it) and its actions are
// read from standard input; a line that does not fit is answered with the actions that do,
// and read again. When the dialog ends, ZRT_UI_TRANSCRIPT receives
//   {"event":"dialog","template":<id>,"caption":..,"controls":{"<id>":"<text>",..},
//    "width":..,"height":..,"answer":"IDOK"|"IDCANCEL",<the dialog's own fields>,"scripted":..}
// with the texts and window size at the end; the dialog's own fields are those its
// TranscriptFields gives (the launch-anyway dialog's "dontDisplay":0|1), none by default.

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;
  HWND PrepareCtrl(int id);  // the control's handle (null when the dialog has none)
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  UINT m_nIDHelp;  // the template id

 protected:
  virtual void DoDataExchange(CDataExchange* exchange);
  virtual void OnOK();
  virtual void OnCancel();
  // The transcript event's fields of the dialog's own, by name, in order, read when it ends.
  virtual std::vector<std::pair<std::string, int>> TranscriptFields() const { return {}; }
  BOOL PreTranslateMessage(MSG* msg) override;  // the dialog keys (IsDialogMessage)
  LRESULT OnWndMsgInitDialog(WPARAM wParam, LPARAM lParam);
  LRESULT OnWndMsgScriptStep(WPARAM wParam, LPARAM lParam);
  afx_msg void OnIdOk() { OnOK(); }
  afx_msg void OnIdCancel() { OnCancel(); }

  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()

 private:
  struct ModalState;
  ModalState* m_modal = nullptr;
};

// Data exchange: between a control and a member, in the direction of m_bSaveAndValidate.
// DDX_Text keeps CR LF as the edit box shows it; DDX_Control subclasses the control with the
// object the first time (PreSubclassWindow runs then).
void DDX_Text(CDataExchange* exchange, int id, std::string& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
