// Linux layer, in place of the system (win32_user.h).
// System cursors. A cursor handle is the system cursor's id; SetCursor shows it over the
// application's windows.
#include "gdi_display.h"

namespace {
HCURSOR currentCursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(32512));

bool IsSystemCursor(ULONG_PTR id) {
  return (id >= 32512 && id <= 32515) || id == 32649;
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  // The launcher's modules carry no cursor resources: only the system's cursors exist.
  if (module || !IS_INTRESOURCE(name) || !IsSystemCursor(id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = currentCursor;
  currentCursor = cursor;
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(cursor);
  if (IsSystemCursor(id)) zrt::ui::gdi::display::ShowCursorShape(static_cast<int>(id));
  return previous;
}

HCURSOR GetCursor() { return currentCursor; }
