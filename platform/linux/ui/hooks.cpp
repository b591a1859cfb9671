// Linux layer, in place of the system (win32_user.h).
// Thread hooks: WH_CBT (window creation) and WH_MSGFILTER (the messages of modal loops). Each
// thread has its own chains, newest hook first. The system, not the hook handle, knows where
// a call stands in its chain: CallNextHookEx continues from the hook that the calling thread is
// running, so a hook may unhook itself (or pass a null handle) and still pass the call on.
#include "hooks.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "message_queue.h"

namespace zrt::ui {
namespace {

struct Hook {
  HHOOK handle;
  int type;
  DWORD thread;
  HOOKPROC proc;
  unsigned long long order;  // installation order: later hooks are called first
};

std::mutex hooksMutex;
// Never destroyed: a thread may still call a hook while static objects go away at exit.
std::vector<std::shared_ptr<const Hook>>& Hooks() {
  static auto* hooks = new std::vector<std::shared_ptr<const Hook>>();
  return *hooks;
}
unsigned long long nextOrder = 1;
ULONG_PTR nextHandle = 0x20010;

// The hook the calling thread is running, for CallNextHookEx.
thread_local std::shared_ptr<const Hook> runningHook;

// The installed hook of that type and thread called after one of that order (0: the first).
std::shared_ptr<const Hook> NextHook(int type, DWORD thread, unsigned long long before) {
  std::lock_guard<std::mutex> lock(hooksMutex);
  std::shared_ptr<const Hook> next;
  for (const auto& hook : Hooks()) {
    if (hook->type != type || hook->thread != thread) continue;
    if (before && hook->order >= before) continue;
    if (!next || hook->order > next->order) next = hook;
  }
  return next;
}

LRESULT Run(const std::shared_ptr<const Hook>& hook, int code, WPARAM wParam, LPARAM lParam) {
  if (!hook) return 0;
  std::shared_ptr<const Hook> outer = std::move(runningHook);
  runningHook = hook;
  const LRESULT result = hook->proc(code, wParam, lParam);
  runningHook = std::move(outer);
  return result;
}

bool IsOurThread(DWORD thread) {
  return thread == GetCurrentThreadId() || QueueOfThread(thread) != nullptr;
}

}  // namespace

LRESULT CallHooks(int type, DWORD thread, int code, WPARAM wParam, LPARAM lParam) {
  return Run(NextHook(type, thread, 0), code, wParam, lParam);
}

}  // namespace zrt::ui

HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) {
  if (type != WH_CBT && type != WH_MSGFILTER) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  if (thread == 0) {  // a hook of every thread on the desktop: not offered
    SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  if (!zrt::ui::IsOurThread(thread)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(zrt::ui::hooksMutex);
  auto hook = std::make_shared<zrt::ui::Hook>();
  hook->handle = reinterpret_cast<HHOOK>(zrt::ui::nextHandle);
  zrt::ui::nextHandle += 4;
  hook->type = type;
  hook->thread = thread;
  hook->proc = proc;
  hook->order = zrt::ui::nextOrder++;
  zrt::ui::Hooks().push_back(hook);
  return hook->handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> lock(zrt::ui::hooksMutex);
  auto& hooks = zrt::ui::Hooks();
  auto found = std::find_if(hooks.begin(), hooks.end(),
                            [hook](const auto& entry) { return entry->handle == hook; });
  if (found == hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  hooks.erase(found);  // a call under way keeps its record through runningHook
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<const zrt::ui::Hook> current = zrt::ui::runningHook;
  if (!current) return 0;
  return zrt::ui::Run(zrt::ui::NextHook(current->type, current->thread, current->order), code,
                      wParam, lParam);
}

BOOL CallMsgFilterA(LPMSG msg, int code) {
  if (!msg) return FALSE;
  return zrt::ui::CallHooks(WH_MSGFILTER, GetCurrentThreadId(), code, 0,
                            reinterpret_cast<LPARAM>(msg))
             ? TRUE
             : FALSE;
}
