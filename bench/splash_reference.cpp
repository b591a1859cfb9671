// splash_reference: the least a Windows program does to show the splash picture: start, load
// the bitmap from a file, create one unframed window of its size at the centre of the screen
// and copy the picture into it. Its thread has no input method, as the launcher's has none
// (under Wine, the one that the first window would start costs some 10 ms). scripts/benchmark
// times it under Wine with splash_bench, side by side with the launcher, as the floor of the
// splash figure: what Wine itself costs.
//
//   splash_reference <splash.bmp>
//
// The window stays 300 ms after its first paint, then the program ends.
#include <windows.h>
#include <imm.h>

namespace {

HBITMAP picture;
BITMAP size;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(screen, 0, 0, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    EndPaint(window, &paint);
    SetTimer(window, 1, 300, nullptr);
    return 0;
  }
  if (message == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ImmDisableIME(0);
  picture = static_cast<HBITMAP>(LoadImageA(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!picture || !GetObjectA(picture, sizeof size, &size)) return 1;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = "SplashReference";
  if (!RegisterClassA(&windowClass)) return 1;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - size.bmWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - size.bmHeight) / 2;
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP | WS_VISIBLE, left, top,
                                size.bmWidth, size.bmHeight, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (!window) return 1;
  UpdateWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  DeleteObject(picture);
  return 0;
}
