// framework.h: the subset of the MFC application framework that the launcher calls, on top of
// win32.h. The classes keep the framework's names, members and virtual operations; each group
// says what the Linux implementation guarantees.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------------------------------------
// Resource search (platform_kernel: it needs no window).
//
// AfxFindResourceHandle looks for a resource in the application's own module first, then in the
// registered resource modules in load order (ZrtNextResourceModule), and returns the first module
// that holds it; when none does it returns the application's module, so that the FindResourceA
// that follows fails as it does on Windows.

HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);

// --- application, threads and windows (platform_ui) ------------------------------------------
