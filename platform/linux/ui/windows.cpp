// Window records, window classes, creation and destruction, message sending and dispatch,
// focus and the dialog keyboard. Every window lives on the main thread; calls from other
// threads that change windows are carried out there.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "controls.h"
#include "hooks.h"
#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

// Handles are small numbers, never addresses: a stale handle then names no record instead of
// freed memory. The desktop has a fixed handle of its own.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010));
// Only grows, by 4 for a new window, so the order of handles in the map is the order of creation.
// SiblingsOf relies on this.
ULONG_PTR nextHandle = 0x10020;

// The lock covers lookup, insertion and removal, not the records' fields: FindWindowRecord
// releases it before the caller uses the pointer.
std::mutex recordsMutex;  // guards the map's structure for IsWindow from other threads
// The core's tables are never destroyed: a thread may still use them while the process's
// static objects are destroyed at exit.
std::map<HWND, std::unique_ptr<WindowRecord>>& Records() {
  static auto* records = new std::map<HWND, std::unique_ptr<WindowRecord>>();
  return *records;
}

// info.lpszClassName points into name. The entry must therefore stay where it is, which std::map
// guarantees while other classes are added.
struct ClassEntry {
  WNDCLASSA info{};
  std::string name;
};
// Guards the class table and nextAtom together.
std::mutex classesMutex;
std::map<std::string, ClassEntry>& Classes() {  // by lower-case name
  static auto* classes = new std::map<std::string, ClassEntry>();
  return *classes;
}
ATOM nextAtom = 0xC000;

// Set while a window procedure or the frame drawing paints, null otherwise. Whoever sets it saves
// the outer value and puts it back, so nested painting works.
thread_local const PaintTarget* currentPaint = nullptr;

// Written by TakeKeyModifiers and read by GetKeyState, which may run on another thread; hence
// atomic.
std::atomic<bool> shiftDown{false};
std::atomic<bool> controlDown{false};
HWND focusWindow = nullptr;
HWND captureWindow = nullptr;  // main thread only
bool leftButtonDown = false;   // main thread only: as the last mouse event left it
HWND activeWindow = nullptr;
HWND foregroundWindow = nullptr;
// Guards focusWindow, activeWindow and foregroundWindow, which any thread may set or read through
// the calls below.
std::mutex focusMutex;

std::string Lower(const char* text) {
  // A null name becomes an empty string, which RegisterClassA refuses as a class name, so looking
  // it up finds nothing.
  std::string lower = text ? text : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Calls the window's procedure directly, with the default one standing in for null. The record
// must be live on entry, and the handler may have destroyed it by the time this returns.
LRESULT CallProc(WindowRecord* record, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = record->proc ? record->proc : DefWindowProcA;
  return proc(record->handle, message, wParam, lParam);
}

// The command of the Return key in a dialog: the push button that has the focus, else the
// dialog's default button (DM_GETDEFID), else IDOK, as the system's dialog manager does.
int ReturnKeyCommand(HWND dialog) {
  constexpr DWORD kButtonTypeMask = 0x0F, kPushButton = 0x00, kDefaultPushButton = 0x01;
  constexpr UINT kGetDefaultId = WM_USER + 0;
  constexpr WORD kHasDefaultId = 0x534B;
  const HWND focus = GetFocus();
  WindowRecord* focused = FindWindowRecord(focus);
  if (focused && focused->parent == dialog && Lower(focused->className.c_str()) == "button") {
    // The low four bits hold the button's kind. A check box of type 3 fails the test below, so
    // Return goes to the dialog's default button instead.
    const DWORD type = focused->style & kButtonTypeMask;
    if (type == kPushButton || type == kDefaultPushButton) return focused->id;
  }
  const LRESULT defaultId = SendMessageA(dialog, kGetDefaultId, 0, 0);
  // The high word tells whether the dialog answered at all. DefWindowProcA returns 0 for this
  // message, so a dialog that does not handle it gets IDOK.
  return HIWORD(defaultId) == kHasDefaultId ? LOWORD(defaultId) : IDOK;
}

// The next (or, backwards, the previous) visible and enabled tab stop after `from`, wrapping.
HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
  WindowRecord* parent = FindWindowRecord(dialog);
  if (!parent || parent->children.empty()) return nullptr;
  const auto& kids = parent->children;
  auto start = std::find(kids.begin(), kids.end(), from);
  const size_t count = kids.size();
  // Without a current stop, forwards starts at the first child and backwards at the last.
  const size_t index = start != kids.end() ? static_cast<size_t>(start - kids.begin())
                                           : (backwards ? 0 : count - 1);
  // Runs up to and including count steps, so the start itself is tried last and a lone tab stop
  // finds itself again.
  for (size_t step = 1; step <= count; ++step) {
    // With 4 children and the start at 1, forwards tries 2, 3, 0, 1 and backwards 0, 3, 2, 1.
    // Adding count before subtracting keeps the unsigned value from wrapping below zero.
    const size_t at = backwards ? (index + count - step % count) % count : (index + step) % count;
    WindowRecord* kid = FindWindowRecord(kids[at]);
    if (kid && (kid->style & WS_TABSTOP) && (kid->style & WS_VISIBLE) &&
        !(kid->style & WS_DISABLED)) {
      return kid->handle;
    }
  }
  return nullptr;
}

}  // namespace

// A typed character that is a button's mnemonic clicks that button, unless the focus control
// takes characters itself.
bool ClickMnemonic(HWND dialog, char typed) {
  const HWND focus = GetFocus();
  // An edit-like control that asks for characters must receive the letter as text, so no button
  // may take it.
  if (focus && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS)) return false;
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
  WindowRecord* parent = FindWindowRecord(dialog);
  if (!parent || wanted == 0) return false;
  // Goes through a copy of the list in creation order; the first visible, enabled button with this
  // mnemonic wins.
  for (HWND kid : std::vector<HWND>(parent->children)) {
    WindowRecord* child = FindWindowRecord(kid);
    if (!child || strcasecmp(child->className.c_str(), "Button") != 0 ||
        !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED) ||
        MnemonicOf(child->text) != wanted) {
      continue;
    }
    // The click may close the dialog and free its records, so nothing of them is touched
    // afterwards.
    SendMessageA(kid, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// On Linux the first thread of a process has a thread id equal to the process id.
bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

SIZE ScreenSize() {
  if (ActiveBackend() == Backend::Display) return DisplayScreenSize();
  return SIZE{1024, 768};
}


// On the main thread the work runs at once, before this returns; from another thread it is queued
// and the caller does not wait. Work passed here must therefore not refer to the caller's locals.
void RunOnMainThreadLater(std::function<void()> work) {
  if (IsMainThread()) {
    work();
    return;
  }
  // The call deletes itself once it has run.
  auto* call = new std::function<void()>();
  *call = [call, work = std::move(work)] {
    work();
    // This destroys the function object whose body is running, with its captures, so it has to
    // stay the last statement.
    delete call;
  };
  MainQueue().PostCall(call);
}

// The pointer is valid until the window is destroyed. Any message sent to a window may do that, so
// callers keep the handle and look it up again afterwards.
WindowRecord* FindWindowRecord(HWND window) {
  std::lock_guard<std::mutex> lock(recordsMutex);
  auto found = Records().find(window);
  return found == Records().end() ? nullptr : found->second.get();
}

// Climbs the parent links and returns the last window that still has a record; null for an unknown
// handle.
HWND TopLevelOf(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  while (record && record->parent) {
    WindowRecord* up = FindWindowRecord(record->parent);
    if (!up) break;
    record = up;
  }
  return record ? record->handle : nullptr;
}

// The offset of a window's client area from that of its top-level window, whose own offset is left
// out because the surface starts there. A control at 10,20 in a panel at 5,5 gives 15,25.
POINT OriginInTopLevel(HWND window) {
  POINT origin{0, 0};
  for (WindowRecord* record = FindWindowRecord(window); record && record->parent;
       record = FindWindowRecord(record->parent)) {
    const RECT client = ClientAreaOf(*record);
    origin.x += client.left;
    origin.y += client.top;
  }
  return origin;
}

void InvalidateWindow(HWND window, const RECT* clientRect) {
  WindowRecord* top = FindWindowRecord(TopLevelOf(window));
  // Without a surface, as before the first show, there is nothing to repaint.
  if (!top || !top->surface) return;
  RECT area{};
  if (clientRect) {
    area = *clientRect;
  } else {
    GetClientRect(window, &area);
  }
  const POINT origin = OriginInTopLevel(window);
  // The area moves from the window's client coordinates to the surface's: (0,0)-(50,20) with
  // origin 15,25 becomes (15,25)-(65,45).
  area = RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x,
              area.bottom + origin.y};
  top->surface->Invalidate(&area);
}

const PaintTarget* CurrentPaintTarget() { return currentPaint; }

namespace {

// A child's frame lies outside its client area, in its parent's: it is drawn through the
// parent's paint target.
void PaintFrame(WindowRecord* record, const RECT& updateInTop) {
  const RECT insets = FrameInsets(record->style, record->exStyle);
  WindowRecord* parent = FindWindowRecord(record->parent);
  // A top-level window has no parent and stops here, so its frame is not drawn by this layer.
  if (!parent || (insets.left == 0 && insets.top == 0)) return;
  const POINT origin = OriginInTopLevel(parent->handle);
  RECT parentClient;
  GetClientRect(parent->handle, &parentClient);
  // The update area in the parent's client coordinates, clipped to the parent. An area that misses
  // it comes out with left >= right or top >= bottom and is skipped.
  RECT update{std::max(0L, updateInTop.left - origin.x), std::max(0L, updateInTop.top - origin.y),
              std::min(parentClient.right, updateInTop.right - origin.x),
              std::min(parentClient.bottom, updateInTop.bottom - origin.y)};
  if (update.left >= update.right || update.top >= update.bottom) return;
  PaintTarget target{parent->handle, origin.x, origin.y, update};
  const PaintTarget* outer = currentPaint;
  // While the frame is drawn the parent is the paint target, since the child's own target would
  // put the origin inside the frame.
  currentPaint = &target;
  PaintWindowFrame(record->handle);
  currentPaint = outer;
}

// Paints a window, its frame and then its children, all clipped to the same update area, which is
// in top-level coordinates. Children follow in creation order, so a later one covers an earlier
// one, matching ChildAt. A hidden window leaves out its whole subtree.
void PaintOne(WindowRecord* record, const RECT& updateInTop) {
  if (!(record->style & WS_VISIBLE)) return;
  const HWND handle = record->handle;  // the painting may destroy the window and its record
  const POINT origin = OriginInTopLevel(handle);
  RECT client;
  GetClientRect(handle, &client);
  const LONG width = client.right, height = client.bottom;
  // The part of the update inside this client area, in its own coordinates. With origin 15,25 and
  // client size 50 by 20, an update of (0,0)-(40,100) gives (0,0)-(25,20).
  RECT update{std::max(0L, updateInTop.left - origin.x), std::max(0L, updateInTop.top - origin.y),
              std::min(width, updateInTop.right - origin.x),
              std::min(height, updateInTop.bottom - origin.y)};
  // An empty overlap saves the two messages, but the frame and the children below are still
  // considered.
  if (update.left < update.right && update.top < update.bottom) {
    PaintTarget target{record->handle, origin.x, origin.y, update};
    const PaintTarget* outer = currentPaint;
    currentPaint = &target;
    CallProc(record, WM_ERASEBKGND, 0, 0);
    // The erase handler may have destroyed the window, so the handle saved in the target is
    // checked before the record is used again.
    if (FindWindowRecord(target.window)) CallProc(record, WM_PAINT, 0, 0);
    currentPaint = outer;
  }
  if (!(record = FindWindowRecord(handle))) return;
  PaintFrame(record, updateInTop);
  // Copied because a child's painting may create or destroy windows and so change the list.
  const std::vector<HWND> kids = record->children;
  for (HWND kid : kids) {
    if (WindowRecord* child = FindWindowRecord(kid)) PaintOne(child, updateInTop);
  }
}

// Finds the deepest visible window at a point given in this window's client coordinates, or this
// window itself when no child is hit. A disabled child is still found; DeliverMouse then drops the
// event instead of passing it to the parent.
HWND ChildAt(HWND window, int x, int y) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return nullptr;
  // The last created child lies on top.
  for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
    WindowRecord* kid = FindWindowRecord(*it);
    if (!kid || !(kid->style & WS_VISIBLE)) continue;
    // A static control without SS_NOTIFY lets the mouse through to its parent, as on Windows.
    if (strcasecmp(kid->className.c_str(), "Static") == 0 && !(kid->style & SS_NOTIFY)) continue;
    // Right and bottom are exclusive, so touching neighbours never both claim a pixel: left 10 and
    // right 20 take x from 10 to 19.
    if (x >= kid->rect.left && x < kid->rect.right && y >= kid->rect.top && y < kid->rect.bottom) {
      const RECT client = ClientAreaOf(*kid);
      // The hit test used the whole rectangle, frame included, while the next level counts from
      // the child's client area.
      return ChildAt(kid->handle, x - client.left, y - client.top);
    }
  }
  return window;
}

}  // namespace

void PaintWindowTree(HWND topLevel, const RECT& update) {
  if (WindowRecord* record = FindWindowRecord(topLevel)) PaintOne(record, update);
}

// Takes a mouse event in the top-level window's client coordinates, picks the window it belongs to
// and posts it there in that window's coordinates.
void DeliverMouse(HWND topLevel, UINT message, int x, int y) {
  HWND target = ChildAt(topLevel, x, y);
  // Capture overrides the hit test, but only for events of the top-level window that holds the
  // capturing one. A capture left behind by a destroyed window is ignored.
  if (FindWindowRecord(captureWindow) && TopLevelOf(captureWindow) == topLevel) {
    target = captureWindow;
  }
  WindowRecord* record = FindWindowRecord(target);
  if (!record || (record->style & WS_DISABLED)) return;
  const POINT origin = OriginInTopLevel(target);
  // With the target's origin at 15,25 the point 40,50 is reported as 25,25. During capture the
  // result may be negative.
  const LPARAM where = MAKELPARAM(x - origin.x, y - origin.y);
  if (message == WM_MOUSEMOVE) {
    // Sent at once rather than queued, so the cursor is settled before the move itself is handled.
    // The low word 1 is the HTCLIENT that DefWindowProcA checks for.
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, message));
  }
  // wParam holds the buttons down after the event, as on Windows.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) leftButtonDown = true;
  if (message == WM_LBUTTONUP) leftButtonDown = false;
  PostMessageA(target, message, leftButtonDown ? MK_LBUTTON : 0, where);
}

void DeliverKey(HWND topLevel, UINT message, WPARAM virtualKey, char character, bool shift,
                bool control) {
  if (!FindWindowRecord(topLevel)) return;
  MSG key{};
  key.hwnd = topLevel;
  key.message = message;
  key.wParam = virtualKey;
  // The character sits in bits 16 to 23 above a repeat count of 1, so 'a' (0x61) gives 0x610001;
  // TranslateMessage takes it out again. The unsigned cast keeps characters above 0x7F from
  // filling the higher bits.
  key.lParam = static_cast<LPARAM>(static_cast<unsigned char>(character)) << 16 | 1;
  key.time = TickNow();
  // The modifiers travel with the key, so they describe the moment it was pressed and not the
  // moment it is read.
  MainQueue().PostKey(key, KeyModifiers{shift, control});
}

// The system gives keyboard input to the focus window, whichever top-level window the display
// reported the key for: that may still be the window that had the keyboard before.
HWND KeyTarget(HWND received) {
  const HWND focus = GetFocus();
  // A focus window that has been destroyed does not count; the window that received the key then
  // takes it, if it still exists.
  if (FindWindowRecord(focus)) return focus;
  return FindWindowRecord(received) ? received : nullptr;
}

void TakeKeyModifiers(KeyModifiers modifiers) {
  shiftDown = modifiers.shift;
  controlDown = modifiers.control;
}

// Only a request: the message waits in the queue, and the window closes if its procedure passes
// WM_CLOSE on to DefWindowProcA.
void DeliverClose(HWND topLevel) { PostMessageA(topLevel, WM_CLOSE, 0, 0); }

}  // namespace zrt::ui

using zrt::ui::FindWindowRecord;
using zrt::ui::WindowRecord;

// --- classes ---------------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Held through check, insertion and atom, so two threads cannot both register the same name.
  std::lock_guard<std::mutex> lock(zrt::ui::classesMutex);
  const std::string key = zrt::ui::Lower(windowClass->lpszClassName);
  // Names differing only in case are one class, so "Edit" and "EDIT" collide here.
  if (zrt::ui::Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  zrt::ui::ClassEntry& entry = zrt::ui::Classes()[key];
  entry.name = windowClass->lpszClassName;
  entry.info = *windowClass;
  // The copied structure still points at the caller's string, which may not outlive the call; it
  // is redirected to the entry's own copy.
  entry.info.lpszClassName = entry.name.c_str();
  entry.info.lpszMenuName = nullptr;
  return zrt::ui::nextAtom++;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
  // The system's control classes exist before any program looks a class up, as on Windows.
  zrt::ui::EnsureControlClasses();
  // Taken only after the control classes are in place, because RegisterClassA locks the same mutex
  // and it is not recursive.
  std::lock_guard<std::mutex> lock(zrt::ui::classesMutex);
  auto found = zrt::ui::Classes().find(zrt::ui::Lower(className));
  if (found == zrt::ui::Classes().end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  if (windowClass) *windowClass = found->second.info;
  return TRUE;
}

// --- creation helpers ------------------------------------------------------------------------

namespace zrt::ui {
namespace {

// Makes the record of a new window (hidden until WM_CREATE has passed), links it to its
// parent and lets CWnd::CreateEx take it over. Returns the new handle.
HWND EnterRecord(const WNDCLASSA& windowClass, const CREATESTRUCTA& cs) {
  const bool child = (cs.style & WS_CHILD) != 0;
  auto record = std::make_unique<WindowRecord>();
  HWND handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 4;
  record->handle = handle;
  record->className = windowClass.lpszClassName;
  record->text = cs.lpszName ? cs.lpszName : "";
  // CreateWindowFor still holds the requested style and shows the window at the end if WS_VISIBLE
  // was asked for.
  record->style = static_cast<DWORD>(cs.style) & ~WS_VISIBLE;
  record->exStyle = cs.dwExStyle;
  record->rect = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
  // A child gets a parent and no owner; any other window gets an owner and no parent. The owner is
  // raised to the top-level window of the one given, so passing a control as parent still yields a
  // sensible owner.
  record->parent = child ? cs.hwndParent : nullptr;
  record->owner = child ? nullptr : TopLevelOf(cs.hwndParent);
  // For a child the menu argument carries the control id.
  record->id = child ? static_cast<int>(reinterpret_cast<UINT_PTR>(cs.hMenu)) : 0;
  record->proc = windowClass.lpfnWndProc;
  record->cursor = windowClass.hCursor;
  record->background = windowClass.hbrBackground;
  record->extraBytes.assign(static_cast<size_t>(std::max(0, windowClass.cbWndExtra)), 0);
  // Kept because the unique_ptr is moved into the table below and is empty afterwards.
  WindowRecord* made = record.get();
  {
    std::lock_guard<std::mutex> lock(recordsMutex);
    Records()[handle] = std::move(record);
  }
  // Appending keeps children in creation order, which painting, hit testing and tab order depend
  // on. The parent must exist here; CreateWindowFor has checked it.
  if (made->parent) FindWindowRecord(made->parent)->children.push_back(handle);
  return handle;
}

// WM_NCCREATE, then WM_CREATE; false when either refuses the window or it was destroyed
// meanwhile.
bool SendCreationMessages(HWND handle, CREATESTRUCTA& cs) {
  const LPARAM create = reinterpret_cast<LPARAM>(&cs);
  WindowRecord* record = FindWindowRecord(handle);
  // Zero from WM_NCCREATE refuses the window, while WM_CREATE refuses with -1.
  if (!record || !CallProc(record, WM_NCCREATE, 0, create)) return false;
  // Looked up afresh after each message, since the handler may have destroyed the window.
  record = FindWindowRecord(handle);
  if (!record || CallProc(record, WM_CREATE, 0, create) == -1) return false;
  return FindWindowRecord(handle) != nullptr;
}

}  // namespace
}  // namespace zrt::ui

// --- creation and destruction ----------------------------------------------------------------

namespace zrt::ui {
namespace {

void RemoveRecord(WindowRecord* record);

// CreateWindowExA on the main thread for the thread `creator`, whose WH_CBT hooks see it.
HWND CreateWindowFor(DWORD creator, DWORD exStyle, LPCSTR className, LPCSTR windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  WNDCLASSA windowClass{};
  if (!GetClassInfoA(instance, className, &windowClass)) return nullptr;
  // A child of the desktop is a top-level window that keeps WS_CHILD, as on Windows.
  const bool desktopChild = parent == GetDesktopWindow();
  // The desktop has no record, so it is turned into null before the check that the parent exists.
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
  // The hooks run once the handle names a record but before the window gets its first message. A
  // nonzero answer refuses the window.
  if (CallHooks(WH_CBT, creator, HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle),
                reinterpret_cast<LPARAM>(&creation))) {
    // The refused window has seen no creation message, so its record is removed without WM_DESTROY
    // or WM_NCDESTROY.
    if (WindowRecord* refused = FindWindowRecord(handle)) RemoveRecord(refused);
    return nullptr;
  }
  if (!SendCreationMessages(handle, create)) {
    // Here the procedure has already been called, so the full destruction with its messages runs,
    // unless the handler destroyed the window itself.
    if (FindWindowRecord(handle)) DestroyWindow(handle);
    return nullptr;
  }
  // Shown last, so WM_SHOWWINDOW and the first paint come after WM_CREATE has set the window up.
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

}  // namespace
}  // namespace zrt::ui

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param) {
  // Must be read before the switch of threads; inside the lambda it would name the main thread and
  // the wrong hooks would be called.
  const DWORD creator = GetCurrentThreadId();
  HWND created = nullptr;
  zrt::ui::RunOnMainThread([&] {
    created = zrt::ui::CreateWindowFor(creator, exStyle, className, windowName, style, x, y,
                                       width, height, parent, menuOrId, instance, param);
  });
  return created;
}

namespace zrt::ui {
namespace {

// Clears whichever of the three slots name this window; no focus messages are sent and no other
// window takes its place.
void ForgetFocusOf(HWND window) {
  std::lock_guard<std::mutex> lock(focusMutex);
  for (HWND* slot : {&focusWindow, &activeWindow, &foregroundWindow}) {
    if (*slot == window) *slot = nullptr;
  }
}

// The last step of destruction: the record leaves its parent, the queue and the table.
void RemoveRecord(WindowRecord* record) {
  const HWND window = record->handle;
  // Drops the window from the queue while its handle is still known.
  MainQueue().ForgetWindow(window);
  if (WindowRecord* parent = FindWindowRecord(record->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    // A visible child uncovers part of its parent, which has to be painted again.
    if (record->style & WS_VISIBLE) InvalidateWindow(parent->handle, nullptr);
  }
  // Takes back the pointer that ShowWindow released into the record, so the surface is deleted
  // when this function ends.
  std::unique_ptr<NativeSurface> surface(record->surface);
  // Declared before the lock so that it is destroyed after the unlock: the record's destructor
  // then runs without recordsMutex held.
  std::unique_ptr<WindowRecord> gone;
  std::lock_guard<std::mutex> lock(recordsMutex);
  auto found = Records().find(window);
  gone = std::move(found->second);
  Records().erase(found);
}

}  // namespace
}  // namespace zrt::ui

// Order of destruction: WM_DESTROY to the window, then its children completely, then WM_NCDESTROY,
// then the record. The window can still reach its children in WM_DESTROY but not in WM_NCDESTROY.
BOOL DestroyWindow(HWND window) {
  if (!zrt::ui::IsMainThread()) {
    BOOL done = FALSE;
    zrt::ui::RunOnMainThread([&] { done = DestroyWindow(window); });
    return done;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (record->destroying) return TRUE;  // asked again by its own WM_DESTROY handling
  // The flag also keeps the record alive through the messages below: a nested DestroyWindow for
  // this handle returns early, so the pointer stays valid until RemoveRecord.
  record->destroying = true;
  if (record->surface) record->surface->Show(false);
  zrt::ui::ForgetFocusOf(window);
  zrt::ui::CallProc(record, WM_DESTROY, 0, 0);
  // Copied because destroying a child takes it out of this very list.
  const std::vector<HWND> kids = record->children;
  for (HWND kid : kids) {
    // A child may have gone already, destroyed by the parent's handler or by a sibling's.
    if (FindWindowRecord(kid)) DestroyWindow(kid);
  }
  zrt::ui::CallProc(record, WM_NCDESTROY, 0, 0);
  zrt::ui::RemoveRecord(record);
  return TRUE;
}

HWND GetDesktopWindow() { return zrt::ui::kDesktop; }

// --- messages --------------------------------------------------------------------------------

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return 0;
  switch (message) {
    case WM_NCCREATE:
      // TRUE lets the creation go on; the 0 of the default case would refuse the window.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETCURSOR: {
      // The parent has the first say; then, in the client area, the class cursor of the
      // window the pointer is in (wParam) is shown, as the system's default processing does.
      if (record->parent && SendMessageA(record->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The request climbs through the parents with wParam unchanged, so the cursor still comes
      // from the window under the pointer. If that window is gone, the one handling the message is
      // used.
      const WindowRecord* under = FindWindowRecord(reinterpret_cast<HWND>(wParam));
      if (!under) under = record;
      if (LOWORD(lParam) != HTCLIENT || !under->cursor) return FALSE;
      SetCursor(under->cursor);
      return TRUE;
    }
    case WM_SETTEXT:
      // The text is copied into the record; a null pointer clears it.
      record->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (record->surface) record->surface->SetTitle(record->text);
      zrt::ui::InvalidateWindow(window, nullptr);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      // wParam is the buffer size with the terminator: "Hello" into 4 bytes copies "Hel" and
      // returns 3. The zero size was refused above, so the subtraction cannot wrap.
      const size_t length = std::min<size_t>(record->text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), record->text.data(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(record->text.size());
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Unlike SendMessageA this neither looks the handle up nor changes threads; the procedure runs
  // on the calling thread.
  return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Procedures run on the main thread, so another thread hands the call over and waits for its
  // result.
  if (!zrt::ui::IsMainThread()) {
    LRESULT result = 0;
    zrt::ui::RunOnMainThread([&] { result = SendMessageA(window, message, wParam, lParam); });
    return result;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Called directly, ahead of anything waiting in the message queue.
  return zrt::ui::CallProc(record, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer set with a callback carries its address in lParam. It is tested before the window
  // handle because such a timer may belong to no window.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, zrt::ui::TickNow());
    return 0;
  }
  if (!msg->hwnd) return 0;  // a thread message: nobody to give it to
  WindowRecord* record = FindWindowRecord(msg->hwnd);
  if (!record) return 0;     // the window went away after the message was posted
  return zrt::ui::CallProc(record, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  // The surface keeps the key's character in the scan-code bits of lParam.
  const char character = static_cast<char>((msg->lParam >> 16) & 0xFF);
  // Keys without a character, such as the arrows, produce no WM_CHAR.
  if (character == 0 || !IsWindow(msg->hwnd)) return FALSE;
  // Read at the next retrieval, before keys typed after this one.
  MSG typed = *msg;
  // The copy keeps the window, time and lParam of the key; only message and wParam change. For
  // lParam 0x610001 wParam becomes 0x61, 'a'.
  typed.message = WM_CHAR;
  typed.wParam = static_cast<unsigned char>(character);
  zrt::ui::MainQueue().PostNext(typed);
  return TRUE;
}

// --- state -----------------------------------------------------------------------------------

BOOL IsWindow(HWND window) {
  return window == zrt::ui::kDesktop || FindWindowRecord(window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  if (window == zrt::ui::kDesktop) return TRUE;
  // Climbs towards the top-level window and gives up at the first one without WS_VISIBLE. A window
  // can thus have the style and still not count as visible.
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
  // Compares 0 or 1 with 0 or 1, so any nonzero enable counts the same. An enabled window enabled
  // again gives 0 != 0 and sends nothing.
  if (wasDisabled != !enable) {
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    zrt::ui::InvalidateWindow(window, nullptr);
  }
  return wasDisabled;
}

BOOL ShowWindow(HWND window, int command) {
  if (!zrt::ui::IsMainThread()) {
    BOOL was = FALSE;
    zrt::ui::RunOnMainThread([&] { was = ShowWindow(window, command); });
    return was;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  const BOOL wasVisible = (record->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  // Returning early spares a window a second WM_SHOWWINDOW and a needless repaint.
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  CallWindowProcA(record->proc, window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The style changes only after the message, so the handler still sees the old visibility; if it
  // destroyed the window there is nothing left to change.
  if (!(record = FindWindowRecord(window))) return wasVisible;
  if (show) {
    record->style |= WS_VISIBLE;
  } else {
    record->style &= ~WS_VISIBLE;
  }
  if (record->parent) {
    // For a child, showing and hiding is a matter of the style and of painting the parent's area
    // again.
    zrt::ui::InvalidateWindow(record->parent, &record->rect);
  } else if (zrt::ui::ActiveBackend() == zrt::ui::Backend::Display) {
    // Creation waits for the first show, so a top-level window that is never shown has no surface.
    // RemoveRecord deletes it.
    if (show && !record->surface) record->surface = zrt::ui::CreateSurface(window).release();
    if (record->surface) record->surface->Show(show);
  }
  return wasVisible;
}

namespace {

// The window's extra bytes at index (cbWndExtra of its class) as a LONG, or null when the
// LONG does not lie inside them.
unsigned char* ExtraLongAt(WindowRecord* record, int index) {
  const size_t size = record->extraBytes.size();
  // Rejects a LONG that would reach past the end. Checking the size first keeps the unsigned
  // subtraction from wrapping when there are too few bytes.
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
  // Zero and up is an offset into the extra bytes, below zero a field of the record. A result of 0
  // may be a real value, so the last error tells a failure apart.
  if (index >= 0) {
    LONG value = 0;
    if (const unsigned char* extra = ExtraLongAt(record, index)) {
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
    // memcpy is used both ways because the offset may be unaligned.
    std::memcpy(extra, &value, sizeof value);
    return previous;
  }
  // Supplies the return value and, for an unknown index, sets the last error before the default
  // case returns 0.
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

int GetWindowTextA(HWND window, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  // Passing through the window's procedure lets a control supply its own text; DefWindowProcA
  // answers from the record.
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                       reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Null for a top-level window, even one with an owner.
HWND GetParent(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record ? record->parent : nullptr;
}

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
  // Leaves room for the terminator and truncates silently: "Static" with size 5 returns "Stat" and
  // 4.
  const size_t length = std::min(record->className.size(), static_cast<size_t>(size) - 1);
  std::memcpy(name, record->className.data(), length);
  name[length] = '\0';
  return static_cast<int>(length);
}

namespace {

// The window's siblings in creation order: its parent's children, or every top-level window.
std::vector<HWND> SiblingsOf(WindowRecord* record) {
  if (WindowRecord* parent = FindWindowRecord(record->parent)) return parent->children;
  std::vector<HWND> topLevel;
  // Taken only for the top-level list, after the lookup of the parent has released it; the mutex
  // is not recursive.
  std::lock_guard<std::mutex> lock(zrt::ui::recordsMutex);
  for (const auto& entry : zrt::ui::Records()) {  // handles grow with creation
    if (!entry.second->parent) topLevel.push_back(entry.first);
  }
  return topLevel;
}

}  // namespace

HWND GetWindow(HWND window, UINT command) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (command == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
  // An owner may be destroyed before the windows it owns, so its handle is checked before it is
  // given out.
  if (command == GW_OWNER) return FindWindowRecord(record->owner) ? record->owner : nullptr;
  const std::vector<HWND> siblings = SiblingsOf(record);
  // The window is in its own sibling list, so the list is not empty and first and last can be read
  // directly.
  const auto at = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // Next means created later, which is also nearer the top when painted.
    case GW_HWNDNEXT: return at + 1 < siblings.end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV: return at > siblings.begin() ? *(at - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDlgItem(HWND dialog, int id) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return nullptr;
  // Grandchildren are not searched. With duplicate ids the child created first is returned.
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
  if (window == zrt::ui::kDesktop) {
    const SIZE screen = zrt::ui::ScreenSize();
    *rect = RECT{0, 0, screen.cx, screen.cy};
    return TRUE;
  }
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  // The client area is held relative to the parent; the result is shifted to start at 0,0, so
  // (12,22)-(112,72) is reported as (0,0)-(100,50).
  const RECT client = zrt::ui::ClientAreaOf(*record);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  if (window == zrt::ui::kDesktop) return TRUE;
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return FALSE;
  // Unlike OriginInTopLevel, this includes the offset of the top-level window and so ends in
  // screen coordinates.
  for (; record; record = FindWindowRecord(record->parent)) {
    const RECT client = zrt::ui::ClientAreaOf(*record);
    point->x += client.left;
    point->y += client.top;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  POINT origin{0, 0};
  // The origin starts at 0,0, so it comes back as the screen position of the client area. On
  // failure the caller's point is unchanged.
  if (!ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return GetClientRect(window, rect);  // the desktop, or FALSE
  POINT origin{0, 0};  // of the rectangle's coordinates: the parent's client area
  // For a child the stored rectangle is relative to the parent's client area, so its screen origin
  // is added.
  if (record->parent) ClientToScreen(record->parent, &origin);
  *rect = RECT{origin.x + record->rect.left, origin.y + record->rect.top,
               origin.x + record->rect.right, origin.y + record->rect.bottom};
  return TRUE;
}

int GetSystemMetrics(int index) {
  const SIZE screen = zrt::ui::ScreenSize();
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

// --- focus and activation --------------------------------------------------------------------

namespace {

// Swaps one of the three window slots and returns what it held, in one step under the lock;
// notifying windows is left to the caller.
HWND Exchange(HWND& slot, HWND window) {
  std::lock_guard<std::mutex> lock(zrt::ui::focusMutex);
  HWND previous = slot;
  slot = window;
  return previous;
}

void RaiseSurface(HWND window) {
  // The handle is captured by value and looked up when the work runs, because the window may be
  // gone by then.
  zrt::ui::RunOnMainThreadLater([window] {
    WindowRecord* top = FindWindowRecord(zrt::ui::TopLevelOf(window));
    if (top && top->surface) top->surface->Raise();
  });
}

}  // namespace

BOOL BringWindowToTop(HWND window) {
  if (!IsWindow(window)) return FALSE;
  RaiseSurface(window);
  return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  // The foreground window is also the active window of the thread that brought it forward.
  Exchange(zrt::ui::foregroundWindow, zrt::ui::TopLevelOf(window));
  // Both slots hold top-level windows, so a child's handle brings its top-level window forward.
  // The focus window is not changed.
  Exchange(zrt::ui::activeWindow, zrt::ui::TopLevelOf(window));
  RaiseSurface(window);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(zrt::ui::focusMutex);
  return zrt::ui::foregroundWindow;
}

HWND SetActiveWindow(HWND window) {
  // Null is accepted and clears the active window, since TopLevelOf gives null for it.
  if (window && !IsWindow(window)) return nullptr;
  return Exchange(zrt::ui::activeWindow, zrt::ui::TopLevelOf(window));
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(zrt::ui::focusMutex);
  return zrt::ui::activeWindow;
}

HWND SetFocus(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The slot changes before the messages go out, so GetFocus already names the new window while
  // the old one handles WM_KILLFOCUS.
  HWND previous = Exchange(zrt::ui::focusWindow, window);
  // Setting the focus where it already is sends no messages.
  if (previous != window) {
    // The notifications run on the main thread, where the windows are.
    zrt::ui::RunOnMainThreadLater([previous, window] {
      // Both handles are checked when the work runs, the second after WM_KILLFOCUS, whose handler
      // may have destroyed either window.
      if (previous && IsWindow(previous)) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
      }
      if (window && IsWindow(window)) {
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
      }
    });
  }
  return previous;
}

HWND SetCapture(HWND window) {
  HWND previous = zrt::ui::captureWindow;
  // A handle that names no window releases the capture.
  zrt::ui::captureWindow = IsWindow(window) ? window : nullptr;
  return previous;
}

BOOL ReleaseCapture() {
  zrt::ui::captureWindow = nullptr;
  return TRUE;
}

// A capture whose window has been destroyed reads as none.
HWND GetCapture() { return IsWindow(zrt::ui::captureWindow) ? zrt::ui::captureWindow : nullptr; }

SHORT GetKeyState(int virtualKey) {
  // Shift and Control are the keys tracked here; any other key reads as up.
  const bool down = (virtualKey == VK_SHIFT && zrt::ui::shiftDown) ||
                    (virtualKey == VK_CONTROL && zrt::ui::controlDown);
  // 0x8000 is the sign bit of a SHORT, so a key held down gives a negative value, which is what
  // IsDialogMessageA tests for.
  return static_cast<SHORT>(down ? 0x8000 : 0);
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(zrt::ui::focusMutex);
  return zrt::ui::focusWindow;
}

// --- dialog keyboard -------------------------------------------------------------------------

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !msg->hwnd) return FALSE;
  bool ours = false;
  // Walks from the message's window up through GetParent; the message is the dialog's if the
  // dialog itself or one of its descendants was addressed.
  for (HWND w = msg->hwnd; w; w = GetParent(w)) ours = ours || w == dialog;
  if (!ours) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_ESCAPE:
        // Sent whether or not the dialog has a Cancel button; without one lParam is null.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_RETURN: {
        const int id = zrt::ui::ReturnKeyCommand(dialog);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return TRUE;
      }
      case VK_TAB:
        // Shift reverses the direction. Tab is used up even when the dialog has no tab stop to go
        // to.
        if (HWND next = zrt::ui::NextTabStop(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
          SetFocus(next);
          // An edit box reached by Tab shows its whole text selected.
          if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
            SendMessageA(next, EM_SETSEL, 0, -1);
          }
        }
        return TRUE;
      default:
        break;
    }
  }
  if (msg->message == WM_CHAR &&
      (msg->wParam == '\r' || msg->wParam == '\t' || msg->wParam == 0x1B)) {
    return TRUE;  // the key itself was handled above
  }
  // Tried before normal delivery, so a letter that clicks a button does not also reach the focus
  // control.
  if (msg->message == WM_CHAR && zrt::ui::ClickMnemonic(dialog, static_cast<char>(msg->wParam))) {
    return TRUE;
  }
  // Whatever is left is translated and dispatched here, so after TRUE the caller must not dispatch
  // the message again.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}
