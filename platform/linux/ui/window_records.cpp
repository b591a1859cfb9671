// Linux layer, USER (win32_user.h): the window records behind HWNDs and the main thread, where
// every window lives; calls from other threads that change windows are carried out there.
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

// Handles are small numbers, never addresses: a stale handle then names no record instead of
// freed memory. The desktop has a fixed handle below them (window_create.cpp).
ULONG_PTR nextHandle = 0x10020;

std::mutex recordsMutex;  // guards the map's structure for IsWindow from other threads
// The core's tables are never destroyed: a thread may still use them while the process's
// static objects are destroyed at exit.
std::map<HWND, std::unique_ptr<WindowRecord>>& Records() {
  static auto* records = new std::map<HWND, std::unique_ptr<WindowRecord>>();
  return *records;
}

}  // namespace

bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

SIZE ScreenSize() {
  if (ActiveBackend() == Backend::Display) return DisplayScreenSize();
  return SIZE{1024, 768};
}

void RunOnMainThreadLater(std::function<void()> work) {
  if (IsMainThread()) {
    work();
    return;
  }
  // The call deletes itself once it has run.
  auto* call = new std::function<void()>();
  *call = [call, work = std::move(work)] {
    work();
    delete call;
  };
  MainQueue().PostCall(call);
}

HWND AddWindowRecord(std::unique_ptr<WindowRecord> record) {
  const HWND handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 4;
  record->handle = handle;
  std::lock_guard<std::mutex> lock(recordsMutex);
  Records()[handle] = std::move(record);
  return handle;
}

std::unique_ptr<WindowRecord> TakeWindowRecord(HWND window) {
  std::lock_guard<std::mutex> lock(recordsMutex);
  auto found = Records().find(window);
  if (found == Records().end()) return nullptr;
  std::unique_ptr<WindowRecord> taken = std::move(found->second);
  Records().erase(found);
  return taken;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> topLevel;
  std::lock_guard<std::mutex> lock(recordsMutex);
  for (const auto& entry : Records()) {  // handles grow with creation
    if (!entry.second->parent) topLevel.push_back(entry.first);
  }
  return topLevel;
}

WindowRecord* FindWindowRecord(HWND window) {
  std::lock_guard<std::mutex> lock(recordsMutex);
  auto found = Records().find(window);
  return found == Records().end() ? nullptr : found->second.get();
}

HWND TopLevelOf(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  while (record && record->parent) {
    WindowRecord* up = FindWindowRecord(record->parent);
    if (!up) break;
    record = up;
  }
  return record ? record->handle : nullptr;
}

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

}  // namespace zrt::ui
