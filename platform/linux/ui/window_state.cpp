// Linux layer, USER (win32_user.h): what a window is and has: visibility, enabled state, styles
// and extra bytes, text, relations, rectangles and the system metrics.
#include <algorithm>
#include <cstring>

#include "window_core.h"

using namespace zrt::ui;

// The desktop has no record, so its fixed handle is compared separately.
BOOL IsWindow(HWND window) {
  return window == GetDesktopWindow() || FindWindowRecord(window) ? TRUE : FALSE;
}

// A window counts as visible when it and its whole parent chain have WS_VISIBLE; one hidden
// ancestor is enough for FALSE. The loop falls through to FALSE for an unknown handle.
BOOL IsWindowVisible(HWND window) {
  if (window == GetDesktopWindow()) return TRUE;
  for (WindowRecord* record = FindWindowRecord(window); record;
       record = FindWindowRecord(record->parent)) {
    if (!(record->style & WS_VISIBLE)) return FALSE;
    if (!record->parent) return TRUE;
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  const BOOL wasDisabled = (record->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) {
    record->style &= ~WS_DISABLED;
  } else {
    record->style |= WS_DISABLED;
  }
  // Both sides are 0 or 1, so this is true just when the state really changed: a disabled window
  // (1) disabled again gives 1 != 1, and neither message nor repaint follows.
  if (wasDisabled != !enable) {
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateWindow(window, nullptr);
  }
  return wasDisabled;
}

// Returns the earlier visibility, not success. Commands other than SW_HIDE are treated alike, as a
// plain show.
BOOL ShowWindow(HWND window, int command) {
  if (!IsMainThread()) {
    BOOL was = FALSE;
    RunOnMainThread([&] { was = ShowWindow(window, command); });
    return was;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  const BOOL wasVisible = (record->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  // Nothing to do when the state already matches; this also keeps WM_SHOWWINDOW from being sent
  // twice for the same state.
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  CallWindowProcA(record->proc, window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window, so the old pointer must not be used
  // until the handle is looked up again.
  if (!(record = FindWindowRecord(window))) return wasVisible;
  if (show) {
    record->style |= WS_VISIBLE;
  } else {
    record->style &= ~WS_VISIBLE;
  }
  if (record->parent) {
    // A child has no surface of its own. Its rectangle is in the parent's client coordinates, so
    // it names the part of the parent to repaint.
    InvalidateWindow(record->parent, &record->rect);
  } else if (ActiveBackend() == Backend::Display) {
    // The surface is made at the first show and then kept through later hides. The record takes it
    // over as a raw pointer.
    if (show && !record->surface) record->surface = CreateSurface(window).release();
    if (record->surface) record->surface->Show(show);
  }
  return wasVisible;
}

namespace {

// The window's extra bytes at index (cbWndExtra of its class) as a LONG, or null when the
// LONG does not lie inside them.
unsigned char* ExtraLongAt(WindowRecord* record, int index) {
  const size_t size = record->extraBytes.size();
  // The size is tested before the subtraction because size_t would wrap round for a window with
  // fewer extra bytes than one LONG. The last index allowed is size - sizeof(LONG).
  if (index < 0 || size < sizeof(LONG) || static_cast<size_t>(index) > size - sizeof(LONG)) {
    SetLastError(ERROR_INVALID_INDEX);
    return nullptr;
  }
  return record->extraBytes.data() + index;
}

}  // namespace

LONG GetWindowLongA(HWND window, int index) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Indexes from zero up address the extra bytes; negative ones name the fixed fields below. An
  // index out of range gives 0 with the last error set.
  if (index >= 0) {
    LONG value = 0;
    if (const unsigned char* extra = ExtraLongAt(record, index)) {
      // Copied bytewise because the index need not be aligned for a LONG.
      std::memcpy(&value, extra, sizeof value);
    }
    return value;
  }
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(record->style);
    case GWL_EXSTYLE: return static_cast<LONG>(record->exStyle);
    case GWL_ID: return record->id;
    case GWL_WNDPROC: return static_cast<LONG>(reinterpret_cast<LONG_PTR>(record->proc));
    case GWL_USERDATA: return record->userData;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index >= 0) {
    unsigned char* extra = ExtraLongAt(record, index);
    if (!extra) return 0;
    LONG previous = 0;
    std::memcpy(&previous, extra, sizeof previous);
    std::memcpy(extra, &value, sizeof value);
    return previous;
  }
  // Read before the store so the old value can be returned. For an unknown index this call also
  // sets the last error, so the default case below just returns 0.
  const LONG previous = GetWindowLongA(window, index);
  switch (index) {
    case GWL_STYLE: record->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: record->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: record->id = value; break;
    case GWL_WNDPROC: record->proc = reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(value)); break;
    case GWL_USERDATA: record->userData = value; break;
    default: return 0;
  }
  return previous;
}

// The size counts the terminating null. The text comes from the window's own procedure through
// WM_GETTEXT, so a control can answer with something other than record->text.
int GetWindowTextA(HWND window, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                       reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// As on the platform: a child's parent, a popup's owner, and nothing for an overlapped
// top-level window.
HWND GetParent(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return nullptr;
  // For a child created on the desktop this is null, since its record keeps WS_CHILD but has no
  // parent.
  if (record->style & WS_CHILD) return record->parent;
  return (record->style & WS_POPUP) ? record->owner : nullptr;
}

namespace zrt::ui {

// Gives the parent link as recorded, whatever the style says; unlike GetParent it does not answer
// with a popup's owner.
HWND ParentOf(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record ? record->parent : nullptr;
}

}  // namespace zrt::ui

int GetClassNameA(HWND window, LPSTR name, int size) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!name || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // One byte is kept for the terminator: "Button" into a buffer of 4 gives "But" and returns 3.
  const size_t length = std::min(record->className.size(), static_cast<size_t>(size) - 1);
  std::memcpy(name, record->className.data(), length);
  name[length] = '\0';
  return static_cast<int>(length);
}

namespace {

// The window's siblings in creation order: its parent's children, or every top-level window.
std::vector<HWND> SiblingsOf(WindowRecord* record) {
  // A parentless record finds nothing here and falls back to the list of top-level windows.
  if (WindowRecord* parent = FindWindowRecord(record->parent)) return parent->children;
  return TopLevelWindows();
}

}  // namespace

HWND GetWindow(HWND window, UINT command) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (command == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
  // The owner link is not cleared when the owner goes away, so a stale handle is answered with
  // null.
  if (command == GW_OWNER) return FindWindowRecord(record->owner) ? record->owner : nullptr;
  const std::vector<HWND> siblings = SiblingsOf(record);
  const auto at = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // The last sibling has no next one, and the first below no previous one; both give null rather
    // than wrapping round.
    case GW_HWNDNEXT: return at + 1 < siblings.end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV: return at > siblings.begin() ? *(at - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Looks at direct children only, in creation order, so the oldest child wins when two share an id.
HWND GetDlgItem(HWND dialog, int id) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return nullptr;
  for (HWND kid : record->children) {
    WindowRecord* child = FindWindowRecord(kid);
    if (child && child->id == id) return kid;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record ? record->id : 0;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  if (window == GetDesktopWindow()) {
    const SIZE screen = ScreenSize();
    *rect = RECT{0, 0, screen.cx, screen.cy};
    return TRUE;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  const RECT client = ClientAreaOf(*record);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  if (window == GetDesktopWindow()) return TRUE;
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  // Adds the client offset of the window and of its ancestors, the top-level window included. With
  // offsets 10,20 in a top-level window at 100,100, the point 1,1 becomes 111,121.
  for (; record; record = FindWindowRecord(record->parent)) {
    const RECT client = ClientAreaOf(*record);
    point->x += client.left;
    point->y += client.top;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  POINT origin{0, 0};
  // Maps the client origin 0,0 to the screen and subtracts it, so both directions rest on the same
  // walk.
  if (!ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  WindowRecord* record = FindWindowRecord(window);
  // An unknown handle fails in GetClientRect as well, which leaves the caller's rectangle
  // untouched.
  if (!record) return GetClientRect(window, rect);  // the desktop, or FALSE
  POINT origin{0, 0};  // of the rectangle's coordinates: the parent's client area
  // A top-level rectangle is already in screen coordinates and keeps the origin 0,0.
  if (record->parent) ClientToScreen(record->parent, &origin);
  *rect = RECT{origin.x + record->rect.left, origin.y + record->rect.top,
               origin.x + record->rect.right, origin.y + record->rect.bottom};
  return TRUE;
}

// The sizes other than the screen's are fixed numbers; an index not listed gives 0 without setting
// an error.
int GetSystemMetrics(int index) {
  const SIZE screen = ScreenSize();
  switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
  }
}

