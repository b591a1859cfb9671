// Framework side (framework.h), over the Win32 API alone, for both systems.
// The program's entry point, WinMain, as the framework's. Alone in its file so that a program
// with an entry point of its own (a test) never pulls it in.
#include "framework.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return AfxWinMain(instance, previous, commandLine, show);
}
