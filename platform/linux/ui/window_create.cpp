// Linux layer, USER (win32_user.h): creation and destruction of windows, with the WH_CBT hook
// and the creation and destruction messages, and the desktop window.
#include <algorithm>

#include "hooks.h"
#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

// The desktop's handle lies below those of the records (window_records.cpp).
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010));

// Makes the record of a new window (hidden until WM_CREATE has passed), links it to its
// parent and lets CWnd::CreateEx take it over. Returns the new handle.
HWND EnterRecord(const WNDCLASSA& windowClass, const CREATESTRUCTA& cs) {
  const bool child = (cs.style & WS_CHILD) != 0;
  auto record = std::make_unique<WindowRecord>();
  record->className = windowClass.lpszClassName;
  record->text = cs.lpszName ? cs.lpszName : "";
  record->style = static_cast<DWORD>(cs.style) & ~WS_VISIBLE;
  record->exStyle = cs.dwExStyle;
  record->rect = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
  record->parent = child ? cs.hwndParent : nullptr;
  record->owner = child ? nullptr : TopLevelOf(cs.hwndParent);
  record->id = child ? static_cast<int>(reinterpret_cast<UINT_PTR>(cs.hMenu)) : 0;
  record->proc = windowClass.lpfnWndProc;
  record->cursor = windowClass.hCursor;
  record->background = windowClass.hbrBackground;
  record->extraBytes.assign(static_cast<size_t>(std::max(0, windowClass.cbWndExtra)), 0);
  WindowRecord* made = record.get();
  const HWND handle = AddWindowRecord(std::move(record));
  if (made->parent) FindWindowRecord(made->parent)->children.push_back(handle);
  return handle;
}

// WM_NCCREATE, then WM_CREATE; false when either refuses the window or it was destroyed
// meanwhile.
bool SendCreationMessages(HWND handle, CREATESTRUCTA& cs) {
  const LPARAM create = reinterpret_cast<LPARAM>(&cs);
  WindowRecord* record = FindWindowRecord(handle);
  if (!record || !CallProc(record, WM_NCCREATE, 0, create)) return false;
  record = FindWindowRecord(handle);
  if (!record || CallProc(record, WM_CREATE, 0, create) == -1) return false;
  return FindWindowRecord(handle) != nullptr;
}

void RemoveRecord(WindowRecord* record);

// CreateWindowExA on the main thread for the thread `creator`, whose WH_CBT hooks see it.
HWND CreateWindowFor(DWORD creator, DWORD exStyle, LPCSTR className, LPCSTR windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  WNDCLASSA windowClass{};
  if (!GetClassInfoA(instance, className, &windowClass)) return nullptr;
  // A child of the desktop is a top-level window that keeps WS_CHILD, as on Windows.
  const bool desktopChild = parent == GetDesktopWindow();
  if (desktopChild) parent = nullptr;
  if (parent && !FindWindowRecord(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent && !desktopChild) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD: a child window needs a parent
    return nullptr;
  }
  CREATESTRUCTA create{param,  instance, menuOrId, parent,
                       height, width,    y,        x,
                       static_cast<LONG>(style), windowName, className, exStyle};
  HWND handle = EnterRecord(windowClass, create);
  CBT_CREATEWNDA creation{&create, nullptr};
  if (CallHooks(WH_CBT, creator, HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle),
                reinterpret_cast<LPARAM>(&creation))) {
    if (WindowRecord* refused = FindWindowRecord(handle)) RemoveRecord(refused);
    return nullptr;
  }
  if (!SendCreationMessages(handle, create)) {
    if (FindWindowRecord(handle)) DestroyWindow(handle);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}


// The last step of destruction: the record leaves its parent, the queue and the table.
void RemoveRecord(WindowRecord* record) {
  const HWND window = record->handle;
  MainQueue().ForgetWindow(window);
  if (WindowRecord* parent = FindWindowRecord(record->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    if (record->style & WS_VISIBLE) InvalidateWindow(parent->handle, nullptr);
  }
  std::unique_ptr<NativeSurface> surface(record->surface);  // goes after its record
  TakeWindowRecord(window);
}

}  // namespace
}  // namespace zrt::ui

using namespace zrt::ui;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param) {
  const DWORD creator = GetCurrentThreadId();
  HWND created = nullptr;
  RunOnMainThread([&] {
    created = CreateWindowFor(creator, exStyle, className, windowName, style, x, y,
                                       width, height, parent, menuOrId, instance, param);
  });
  return created;
}

BOOL DestroyWindow(HWND window) {
  if (!IsMainThread()) {
    BOOL done = FALSE;
    RunOnMainThread([&] { done = DestroyWindow(window); });
    return done;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (record->destroying) return TRUE;  // asked again by its own WM_DESTROY handling
  record->destroying = true;
  if (record->surface) record->surface->Show(false);
  ForgetFocusOf(window);
  CallProc(record, WM_DESTROY, 0, 0);
  const std::vector<HWND> kids = record->children;
  for (HWND kid : kids) {
    if (FindWindowRecord(kid)) DestroyWindow(kid);
  }
  CallProc(record, WM_NCDESTROY, 0, 0);
  RemoveRecord(record);
  return TRUE;
}

HWND GetDesktopWindow() { return kDesktop; }
