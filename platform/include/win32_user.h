// win32_user.h: the USER part of the Win32 subset (USER32 on Windows;
// platform_ui on Linux): message queues, timers, windows, focus, dialogs, controls, hooks,
// message boxes, cursors and icons.
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include "win32_kernel.h"

// Message queues. Every thread gets its queue on its first call of this group. Posted
// messages come out in the order they were posted; WM_QUIT (from PostQuitMessage) comes out
// once the posted messages are gone, and WM_TIMER is made when a timer is due and nothing
// else is waiting, as on Windows. Waits (GetMessageA, WaitMessage) block in the kernel until a
// message is posted or the next timer falls due: an idle message loop costs no processor time.
// All windows live on the main thread (the process's first thread); messages for a window go
// to the main thread's queue.
// WM_NOTIFY's parameter: wParam is the sender's id, lParam points to this header.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define LOWORD(l) (static_cast<WORD>(static_cast<ULONG_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<ULONG_PTR>(l) >> 16) & 0xFFFF))
#define MAKELONG(a, b) \
  (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(a))) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define MK_LBUTTON 0x0001  // wParam of the mouse messages: the left button is down
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_SIZING 0x0214
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_USER 0x0400
#define BN_CLICKED 0
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_TAB 0x09
#define VK_SPACE 0x20
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D

typedef short SHORT;
// The high bit (a negative result) is set while the key is down, as of the last key event
// that reached the program's windows. VK_SHIFT and VK_CONTROL only.
SHORT GetKeyState(int virtualKey);

// Input methods: the layer opens none (keys arrive as the key and its plain character), so
// disabling them, for any thread, succeeds and changes nothing.
BOOL ImmDisableIME(DWORD threadId);

#define ERROR_INVALID_THREAD_ID 1444ul
#define ERROR_INVALID_INDEX 1413ul
#define ERROR_CANNOT_FIND_WND_CLASS 1407ul
#define ERROR_CLASS_ALREADY_EXISTS 1410ul

// GetMessageA waits for a message and returns FALSE for WM_QUIT, TRUE otherwise (-1 for a
// bad window filter). PeekMessageA never waits. The filters (window, first and last message)
// select as on Windows; 0, 0, 0 takes any message of the thread.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character key also posts WM_CHAR
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA calls the window's procedure at once; from another thread than the main thread
// the call is carried out by the main thread, in its next message retrieval, while the
// sender waits.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timers. SetTimer(NULL, 0, ms, NULL) makes a new timer of the calling thread and returns its
// id; WM_TIMER (wParam = id, lParam = the timer procedure) comes to the calling thread's queue
// every ms milliseconds. With a window, the id is the caller's and WM_TIMER goes to the window;
// setting an existing id again restarts it. At most one WM_TIMER per timer waits in a queue.
// DispatchMessageA calls the timer procedure when there is one.
#define USER_TIMER_MINIMUM 0x0000000Au
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Window classes and windows.

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

#define WS_OVERLAPPED 0x00000000ul
#define WS_POPUP 0x80000000ul
#define WS_CHILD 0x40000000ul
#define WS_VISIBLE 0x10000000ul
#define WS_DISABLED 0x08000000ul
#define WS_CLIPSIBLINGS 0x04000000ul
#define WS_CLIPCHILDREN 0x02000000ul
#define WS_CAPTION 0x00C00000ul
#define WS_BORDER 0x00800000ul
#define WS_DLGFRAME 0x00400000ul
#define WS_VSCROLL 0x00200000ul
#define WS_HSCROLL 0x00100000ul
#define WS_SYSMENU 0x00080000ul
#define WS_THICKFRAME 0x00040000ul
#define WS_GROUP 0x00020000ul
#define WS_TABSTOP 0x00010000ul
#define WS_MINIMIZEBOX 0x00020000ul  // on a top-level window with WS_SYSMENU; WS_GROUP's bit
#define WS_MAXIMIZEBOX 0x00010000ul  // likewise; WS_TABSTOP's bit
#define WS_EX_DLGMODALFRAME 0x00000001ul
#define WS_EX_NOPARENTNOTIFY 0x00000004ul
#define WS_EX_TRANSPARENT 0x00000020ul
#define WS_EX_CLIENTEDGE 0x00000200ul
#define WS_EX_STATICEDGE 0x00020000ul

#define GWL_WNDPROC (-4)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

#define SW_SHOWNA 8

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXEDGE 45
#define SM_CYEDGE 46

typedef WORD ATOM;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
// Creation sends WM_NCCREATE and WM_CREATE (a -1 from WM_CREATE destroys the window and
// gives NULL) and shows the window when WS_VISIBLE is set. A window without WS_CHILD is a
// top-level window; with a display it gets a real X11 window when it is first shown.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, destroys the children, then sends WM_NCDESTROY; the handle is then
// invalid.
BOOL DestroyWindow(HWND window);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // a WNDPROC
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int command);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
int GetWindowTextA(HWND window, LPSTR text, int size);
int GetWindowTextLengthA(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// The class name as registered ("Button", "#32770"), cut to fit size with its zero; the length.
int GetClassNameA(HWND window, LPSTR name, int size);
// Windows in creation order: GW_CHILD the first child, GW_HWNDNEXT/PREV the next or previous
// sibling (top-level windows are siblings of each other), GW_OWNER the owner of a top-level
// window (the top-level window of the hwndParent it was created with). GetParent gives a
// child's parent only, never an owner.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND window, UINT command);
// A window's rectangle holds its frame: the border, dialog frame or sizing frame its style
// gives, the caption of WS_CAPTION, and the edges of WS_EX_CLIENTEDGE and WS_EX_STATICEDGE, as
// wide as the system metrics say. The client area is what lies inside them.
BOOL GetClientRect(HWND window, LPRECT rect);  // left and top are 0
BOOL GetWindowRect(HWND window, LPRECT rect);  // screen coordinates
// The window rectangle whose client area is *rect (no menu bar is offered).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// SM_CXSCREEN, SM_CYSCREEN: the display, else 1024 x 768; the frames' and the icons' sizes are
// the classic ones of the platform (caption 19, border 1, dialog frame 3, sizing frame 4, edge
// 2, icon 32).
int GetSystemMetrics(int index);

// The desktop window: the parent of top-level windows, the size of the screen. It is never
// destroyed.
HWND GetDesktopWindow();

// Focus and activation. Windows live on the main thread; called from another thread these
// act on the main thread's state. BringWindowToTop and SetForegroundWindow raise the real
// window when there is one. SetFocus and SetActiveWindow return the previous window.
BOOL BringWindowToTop(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
// Mouse capture: while a window has it, every mouse message of the application's windows
// goes to that window, in its client coordinates.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Dialog messages: IsDialogMessageA takes the keyboard messages meant for the dialog (Tab,
// Return, Escape) and dispatches every other message of the dialog or its controls; it
// returns FALSE for messages of other windows, which the caller then dispatches itself.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA

// MsgWaitForMultipleObjects waits as WaitForMultipleObjects (wait-any, the lowest signalled
// index first; waitAll not offered) and, with QS_ALLINPUT in the mask, also ends with
// WAIT_OBJECT_0 + count as soon as the calling thread's queue has input that is new since the
// thread last looked at it (GetMessageA, PeekMessageA): a message posted or sent since, WM_QUIT,
// a due timer. A message that was already waiting at the last look does not end the wait, as
// on Windows: drain the queue, then wait. count 0 waits for the queue alone.
#define QS_ALLINPUT 0x04FFu
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);

// Hooks of one thread of this process (module null, thread id not 0; a hook of every thread
// fails with ERROR_HOOK_NEEDS_HMOD). The newest hook is called first and passes the call on
// with CallNextHookEx, which continues from the hook the calling thread is running (the handle
// is not needed, as on Windows). WH_CBT: HCBT_CREATEWND (wParam the new window, lParam a
// CBT_CREATEWNDA) comes before the window's first message, WM_NCCREATE, so a GWL_WNDPROC set
// by the hook gets every message; a non-zero result refuses the window (CreateWindowExA gives
// NULL, no message sent). Windows live on the main thread: the hooks of the thread that called
// CreateWindowExA run there. WH_MSGFILTER: every modal loop of the layer (message boxes,
// dialogs) calls CallMsgFilterA(&msg, MSGF_DIALOGBOX) for each message before it dispatches
// it; a non-zero result means the hook took the message.
typedef struct ZrtHook* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
#define WH_MSGFILTER (-1)
#define WH_CBT 5
#define HCBT_CREATEWND 3
#define MSGF_DIALOGBOX 0
#define ERROR_INVALID_HOOK_FILTER 1426ul
#define ERROR_INVALID_FILTER_PROC 1427ul
#define ERROR_HOOK_NEEDS_HMOD 1428ul
#define ERROR_INVALID_HOOK_HANDLE 1404ul
struct CBT_CREATEWNDA {
  CREATESTRUCTA* lpcs;
  HWND hwndInsertAfter;
};
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilterA(LPMSG msg, int code);

// Message boxes. MessageBoxA shows a modal box (unattended mode: see framework.h) and returns
// the button pressed. Only MB_OK and MB_YESNO buttons are offered; an icon flag puts that system
// icon beside the text, and without one the box has no icon, as on Windows. The buttons' texts
// are "OK", "&Yes" and "&No": Y and N answer a Yes/No box.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONMASK 0x000000F0u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The program's entry, as on Windows: the layer's main() calls WinMain(GetModuleHandleA(NULL),
// NULL, the command line after the program name, SW_SHOWNORMAL) once it has checked that the
// process has a display or a script.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u

// WM_SIZE types and WM_SIZING edges.
#define SIZE_RESTORED 0
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// Moves and sizes the window (its window rectangle; a top-level window has no frame of its
// own here, so its client area is its whole rectangle). A size change sends WM_SIZE with
// SIZE_RESTORED and the new client size; SWP_FRAMECHANGED makes the window repaint.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

#define RDW_INVALIDATE 0x0001u
#define RDW_ERASE 0x0004u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u

// Invalidation marks the area for the next repaint (rect null: the whole client area);
// UpdateWindow and RDW_UPDATENOW repaint what is marked at once.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

// Cursors: the system cursors by their ids. SetCursor shows the cursor over the window the
// pointer is in and returns the previous one.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_HAND MAKEINTRESOURCEA(32649)
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);  // null module: system cursors only
#define LoadCursor LoadCursorA
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
#define HTCLIENT 1

// Icons: the system's icons by their ids, drawn at their size (SM_CXICON x SM_CYICON).
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
HICON LoadIconA(HINSTANCE module, LPCSTR name);  // null module: system icons only
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Control styles and messages (the BUTTON, EDIT and STATIC window classes).
#define BS_PUSHBUTTON 0x00000000ul
#define BS_DEFPUSHBUTTON 0x00000001ul
#define BS_CHECKBOX 0x00000002ul
#define BS_AUTOCHECKBOX 0x00000003ul
#define BS_TYPEMASK 0x0000000Ful
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BM_SETSTYLE 0x00F4
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define ES_LEFT 0x0000ul
#define ES_MULTILINE 0x0004ul
#define ES_AUTOVSCROLL 0x0040ul
#define ES_AUTOHSCROLL 0x0080ul
#define ES_NOHIDESEL 0x0100ul
#define ES_OEMCONVERT 0x0400ul
#define ES_READONLY 0x0800ul
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_GETLINECOUNT 0x00BA
#define EM_LINESCROLL 0x00B6
#define SS_LEFT 0x00000000ul
#define SS_CENTER 0x00000001ul
#define SS_RIGHT 0x00000002ul
#define SS_LEFTNOWORDWRAP 0x0000000Cul
#define SS_TYPEMASK 0x0000001Ful
#define SS_NOTIFY 0x00000100ul
#define SS_CENTERIMAGE 0x00000200ul
#define DS_FIXEDSYS 0x0008ul
#define DS_SETFONT 0x0040ul
#define DS_MODALFRAME 0x0080ul
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define WM_GETDLGCODE 0x0087
#define DLGC_WANTARROWS 0x0001
#define DLGC_HASSETSEL 0x0008
#define DLGC_WANTCHARS 0x0080
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_BUTTON 0x2000
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define WM_COPY 0x0301
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define WM_VSCROLL 0x0115
#define SB_LINEDOWN 1
#define SB_PAGEDOWN 3

// Dialogs. CreateDialogIndirectParamA makes a dialog from a compiled template, as resource
// compilers write RT_DIALOG: DLGTEMPLATEEX (dlgVer 1, signature 0xFFFF) or the plain
// DLGTEMPLATE, items DWORD-aligned, item classes by name or the atoms 0x0080 Button, 0x0081
// Edit, 0x0082 Static. The template is read with every length checked against the bytes of
// the resource it lies in (a template in the caller's own memory is trusted to be whole); a
// malformed or truncated one fails with ERROR_INVALID_PARAMETER, a template naming a window
// class of its own with ERROR_CANNOT_FIND_WND_CLASS, and a menu is skipped. Dialog units are
// those of the 8-point dialog font (6 x 13 pixel base units); the font is DS_SETFONT's, else
// 8-point MS Shell Dlg, made for the dialog and deleted with it. In order: the "#32770"
// window (hidden), DWL_DLGPROC, WM_SETFONT to the dialog, every control (with WS_CHILD; one
// that cannot be made fails the dialog unless DS_NOFAILCREATE) and WM_SETFONT to each, then
// WM_INITDIALOG (wParam the first tab stop, lParam the caller's); TRUE gives that control the
// focus. WS_VISIBLE in the template then shows the dialog.
//
// DefDlgProcA, the dialog class's procedure, first calls the DLGPROC (DWL_DLGPROC); for what
// it returns FALSE it does the dialog's default: DM_GETDEFID (the template's BS_DEFPUSHBUTTON
// until DM_SETDEFID names another; MAKELONG(id, DC_HASDEFID)), DM_SETDEFID, WM_GETFONT,
// WM_CLOSE posts IDCANCEL's BN_CLICKED (not while a Cancel button is disabled), the face in
// COLOR_BTNFACE, the default frame following the focus. For what the DLGPROC handled, the
// result is DWL_MSGRESULT (reset to 0 before each call), except WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON, which give its own.
//
// EndDialog records the result, hides the dialog and posts it WM_NULL, so that the loop
// waiting for the end wakes; the dialog is destroyed by its owner (DestroyWindow).
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
#define DS_NOFAILCREATE 0x0010ul
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DLGWINDOWEXTRA 30
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam);
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);

#endif  // _WIN32
