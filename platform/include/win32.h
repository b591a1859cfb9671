// win32.h: the subset of the Win32 API and of the C run-time extras that the launcher, the
// framework and the peers call. The names, types, constants and results are those of the
// Windows platform. On Windows the system's headers declare it; on Linux the layer's headers
// below do, one per part of the API, each group saying what the Linux implementation
// guarantees:
//
//   win32_types.h   basic types, handles, geometry, error codes
//   win32_kernel.h  kernel objects, waits, threads, processes, libraries, resources, files,
//                   profile files, error texts, time, environment, exceptions, module
//                   snapshots, memory status (platform_kernel)
//   win32_crt.h     the C run-time extras (platform_kernel)
//   win32_user.h    message queues, timers, windows, focus, dialogs, controls, hooks, message
//                   boxes, cursors, icons, the entry point (platform_ui)
//   win32_gdi.h     device contexts, bitmaps, brushes, fonts, drawing (platform_ui)
//   win32_shell.h   ShellExecuteA (platform_ui)
//
// Paths. The layer speaks Windows paths: the paths it hands out (GetModuleFileNameA,
// GetCurrentDirectoryA) use '\' as the separator and no drive letter ("\home\zrt\game\ZRT.exe"),
// and every path it takes may use '\' or '/'. A path that starts with a separator is absolute.
#pragma once

#ifdef _WIN32
// On Windows the system's own headers declare every group below, with the system's behaviour.
// NOMINMAX: no min and max macros, which would break std::min and std::max as on Linux.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>  // the module snapshot
#include <psapi.h>     // the loader's module list
#include <sys/stat.h>  // the C run-time extras: _stat64
#include <cstdlib>     // _itoa
#include <cstring>     // _strupr, _strdup
#include <ctime>       // _ctime64
#include <process.h>   // _beginthreadex
#else
#include "win32_types.h"
#include "win32_kernel.h"
#include "win32_crt.h"
#include "win32_user.h"
#include "win32_gdi.h"
#include "win32_shell.h"
#endif  // _WIN32
