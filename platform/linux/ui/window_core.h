// Internal links between the core's own files: the toolkit's surfaces and painting,
// asynchronous calls to the main thread.
#pragma once

#include <functional>
#include <memory>

#include "ui_core.h"

namespace zrt::ui {

// Runs work on the main thread at its next retrieval without waiting for it.
void RunOnMainThreadLater(std::function<void()> work);

// The table of window records (window_records.cpp): a new record gets the next handle and is
// found by FindWindowRecord until it is taken out again; top-level windows in creation order.
HWND AddWindowRecord(std::unique_ptr<WindowRecord> record);
std::unique_ptr<WindowRecord> TakeWindowRecord(HWND window);
std::vector<HWND> TopLevelWindows();

// A child window's parent, or null for a top-level window: the chain of parents that the
// layer's own walks follow (GetParent gives a popup its owner, as the platform does).
HWND ParentOf(HWND window);

// Calls the record's window procedure (DefWindowProcA when it has none).
LRESULT CallProc(WindowRecord* record, UINT message, WPARAM wParam, LPARAM lParam);

// A destroyed window leaves the focus, active and foreground slots (focus.cpp).
void ForgetFocusOf(HWND window);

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

// The dialog keyboard's mnemonics: clicks the button of the dialog whose mnemonic the typed
// character is (any letter case), unless the focus control takes characters itself; whether
// one was clicked.
bool ClickMnemonic(HWND dialog, char typed);

// The widths of a window's frame on each side (the caption included in the top) for its style.
RECT FrameInsets(DWORD style, DWORD exStyle);
// The window's client area in the coordinates of its rectangle (the parent's client area, the
// screen for a top-level window): what a top-level window's surface covers.
RECT ClientAreaOf(const WindowRecord& record);

// Puts the text (the launcher's 8-bit text, CR LF line ends) on the display's clipboard (the
// X CLIPBOARD selection, as UTF-8 with LF line ends), where other programs paste it from
// while this process keeps pumping its messages. Does nothing without a display.
void SetClipboardText(const std::string& ansiText);

}  // namespace zrt::ui
