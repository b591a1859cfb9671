// Linux layer, USER (win32_user.h): window classes, registered by name (any letter case) for
// the process; the system's control classes exist before the first lookup.
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "controls.h"
#include "ui_core.h"

namespace {

struct ClassEntry {
  WNDCLASSA info{};
  std::string name;
};
std::mutex classesMutex;
std::map<std::string, ClassEntry>& Classes() {  // by lower-case name
  static auto* classes = new std::map<std::string, ClassEntry>();
  return *classes;
}
ATOM nextAtom = 0xC000;

std::string Lower(const char* text) {
  std::string lower = text ? text : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

using zrt::ui::EnsureControlClasses;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(classesMutex);
  const std::string key = Lower(windowClass->lpszClassName);
  if (Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassEntry& entry = Classes()[key];
  entry.name = windowClass->lpszClassName;
  entry.info = *windowClass;
  entry.info.lpszClassName = entry.name.c_str();
  entry.info.lpszMenuName = nullptr;
  return nextAtom++;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
  // The system's control classes exist before any program looks a class up, as on Windows.
  EnsureControlClasses();
  std::lock_guard<std::mutex> lock(classesMutex);
  auto found = Classes().find(Lower(className));
  if (found == Classes().end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  if (windowClass) *windowClass = found->second.info;
  return TRUE;
}

