// Linux layer, USER (win32_user.h): the dialog keyboard of IsDialogMessageA: Tab, Return,
// Escape and the buttons' mnemonics.
#include <algorithm>
#include <cctype>
#include <strings.h>
#include <vector>

#include "controls.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

// The command of the Return key in a dialog: the push button that has the focus, else the
// dialog's default button (DM_GETDEFID), else IDOK, as the system's dialog manager does.
int ReturnKeyCommand(HWND dialog) {
  constexpr DWORD kButtonTypeMask = 0x0F, kPushButton = 0x00, kDefaultPushButton = 0x01;
  constexpr UINT kGetDefaultId = WM_USER + 0;
  constexpr WORD kHasDefaultId = 0x534B;
  const HWND focus = GetFocus();
  WindowRecord* focused = FindWindowRecord(focus);
  if (focused && focused->parent == dialog &&
      strcasecmp(focused->className.c_str(), "Button") == 0) {
    const DWORD type = focused->style & kButtonTypeMask;
    if (type == kPushButton || type == kDefaultPushButton) return focused->id;
  }
  const LRESULT defaultId = SendMessageA(dialog, kGetDefaultId, 0, 0);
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
  for (size_t step = 1; step <= count; ++step) {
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
  if (focus && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS)) return false;
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
  WindowRecord* parent = FindWindowRecord(dialog);
  if (!parent || wanted == 0) return false;
  for (HWND kid : std::vector<HWND>(parent->children)) {
    WindowRecord* child = FindWindowRecord(kid);
    if (!child || strcasecmp(child->className.c_str(), "Button") != 0 ||
        !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED) ||
        MnemonicOf(child->text) != wanted) {
      continue;
    }
    SendMessageA(kid, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

}  // namespace zrt::ui

using namespace zrt::ui;

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !msg->hwnd) return FALSE;
  bool ours = false;
  for (HWND w = msg->hwnd; w; w = ParentOf(w)) ours = ours || w == dialog;
  if (!ours) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_ESCAPE:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_RETURN: {
        const int id = ReturnKeyCommand(dialog);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return TRUE;
      }
      case VK_TAB:
        if (HWND next = NextTabStop(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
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
  if (msg->message == WM_CHAR && ClickMnemonic(dialog, static_cast<char>(msg->wParam))) {
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}
