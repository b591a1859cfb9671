// Internal links between the core's own files: window creation hook of the framework, the
// toolkit's surfaces and painting, asynchronous calls to the main thread.
#pragma once

#include <functional>
#include <memory>

#include "ui_core.h"

namespace zrt::ui {

// Set by CWnd::CreateEx for the duration of one CreateWindowExA on the main thread: called
// with the new handle before WM_NCCREATE, so that the CWnd receives every message of its
// window. Returns the window procedure to use from then on.
using CreationHook = std::function<WNDPROC(HWND window, WNDPROC classProc)>;
void SetCreationHook(CreationHook hook);  // an empty hook clears it

// Runs work on the main thread at its next retrieval without waiting for it.
void RunOnMainThreadLater(std::function<void()> work);

// Display back end: a surface for a top-level window.
std::unique_ptr<NativeSurface> CreateSurface(HWND window);
// Called by a surface while it draws: paints the window tree of its top-level window.
void PaintWindowTree(HWND topLevel, const RECT& update);
// Input from a surface (client coordinates of the top-level window).
void DeliverMouse(HWND topLevel, UINT message, int x, int y);
void DeliverKey(HWND topLevel, UINT message, WPARAM virtualKey, char character, bool shift,
                bool control = false);
void DeliverClose(HWND topLevel);

SIZE DisplayScreenSize();

// Puts the text (the launcher's 8-bit text, CR LF line ends) on the display's clipboard (the
// X CLIPBOARD selection, as UTF-8 with LF line ends), where other programs paste it from
// while this process keeps pumping its messages. Does nothing without a display.
void SetClipboardText(const std::string& ansiText);

}  // namespace zrt::ui
