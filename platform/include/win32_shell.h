// win32_shell.h: the shell's part of the Win32 subset (SHELL32 on Windows;
// platform_ui on Linux).
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include "win32_user.h"

// ShellExecuteA opens the file or URL with the desktop's handler: on Linux it runs
// "xdg-open" (or the program named by ZRT_SHELL_OPEN) with the target as its one argument,
// directly and never through a shell, and does not wait for it. The verb is "open" or null
// (the default verb, also "open"). Result above 32 on success; SE_ERR_NOASSOC for another verb,
// ERROR_FILE_NOT_FOUND when the program cannot be started.
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);

#endif  // _WIN32
