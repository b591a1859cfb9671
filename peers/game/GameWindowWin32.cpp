// The game's small window on Windows: a Win32 window with the summary in a static control and
// a Quit button, in the middle of the screen.
#include "peers/game/GameWindow.h"

#include "win32.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kWindowClass[] = "ZRT_GameWindow";
const int kClientWidth = 420, kClientHeight = 200;
const UINT_PTR kCloseTimer = 1;

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (wParam == kCloseTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kCloseTimer);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool RegisterGameWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = GameWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateChild(HWND parent, const char* className, const char* text, DWORD style, int x, int y,
                 int width, int height, int id) {
  HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                               height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
  if (child != nullptr)
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return child;
}

// The frame around a client area of the window's size, placed in the middle of the screen.
RECT CentredFrame(DWORD style) {
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return RECT{left, top, left + width, top + height};
}

}  // namespace

bool OpenGameDisplay() {
  // Tests and the terminal front end script the UI: the game then stays off the screen too.
  return std::getenv("ZRT_UI_SCRIPT") == nullptr;
}

void RunGameWindow(const std::string& summary, uint32_t closeAfterMilliseconds) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const RECT frame = CentredFrame(style);
  HWND window = RegisterGameWindowClass(instance)
                    ? CreateWindowExA(0, kWindowClass, "Zerith", style, frame.left, frame.top,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                      nullptr, instance, nullptr)
                    : nullptr;
  if (window == nullptr) {
    // No window, no game to watch: say so, and end as a game whose player quit.
    std::fprintf(stderr, "ZRT.exe: cannot open the game's window (error %lu).\n",
                 static_cast<unsigned long>(GetLastError()));
    return;
  }
  CreateChild(window, "STATIC", summary.c_str(), SS_LEFT, 10, 10, 400, 140, -1);
  CreateChild(window, "BUTTON", "Quit", BS_DEFPUSHBUTTON | WS_TABSTOP, 310, 160, 100, 30, IDCANCEL);
  if (closeAfterMilliseconds != 0) SetTimer(window, kCloseTimer, closeAfterMilliseconds, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(window, &message)) continue;  // Enter, Esc and Tab as in a dialog
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
