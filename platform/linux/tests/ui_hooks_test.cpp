// Thread hooks: WH_CBT's HCBT_CREATEWND before a window's first message, chains of hooks, and
// WH_MSGFILTER through CallMsgFilterA (unattended back end, no display).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "conformance.h"

namespace {

// Installs thread hooks, creates windows of one registered class and checks the order in which
// hooks and window procedures were called. Hooks and procedures append to the shared list seen,
// which a test compares with the expected sequence. For WH_CBT, control runs from CreateHooked
// through the hook chain to the window's procedure; for WH_MSGFILTER, CallMsgFilterA reaches the
// hook directly. Because the recording state is global, a CBT test calls Reset before it sets an
// answer or installs a hook. Hooks are removed at the end of a test, as a leftover one would add
// entries to later tests.
const zrt_test::UnattendedScript unattended;

// What the hooks and window procedures of one test saw, in order.
std::vector<std::string> seen;
// Kept from inside the hook because a refused creation returns null, and the test still needs the
// handle to check that the window is gone.
HWND hookedWindow = nullptr;
// Zero lets SubclassingHook pass the call on; another value becomes its answer and refuses the
// window.
LRESULT cbtAnswer = 0;

// Passing on to DefWindowProcA matters for creation: it answers WM_NCCREATE with TRUE, and a zero
// there would abort the window.
LRESULT CALLBACK ClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) seen.push_back("class WM_NCCREATE");
  if (message == WM_CREATE) seen.push_back("class WM_CREATE");
  return DefWindowProcA(window, message, wParam, lParam);
}

// Goes to DefWindowProcA, not to ClassProc, so a creation message leaves either a "class" or a
// "subclass" entry and never both.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) seen.push_back("subclass WM_NCCREATE");
  if (message == WM_CREATE) seen.push_back("subclass WM_CREATE");
  return DefWindowProcA(window, message, wParam, lParam);
}

// The local static registers the class on the first call alone, since registering the same name
// again would fail. A failed registration is remembered and gives null on later calls.
const char* HookedClass() {
  static const bool registered = [] {
    WNDCLASSA info{};
    info.lpfnWndProc = ClassProc;
    info.lpszClassName = "HookedWindow";
    return RegisterClassA(&info) != 0;
  }();
  return registered ? "HookedWindow" : nullptr;
}

// True for the creation of a window of the test's class: the system makes windows of its own
// for a thread (an input method's) and has other CBT notices, which the tests leave alone.
bool CreatesHookedWindow(int code, LPARAM lParam) {
  // lParam points to a CBT_CREATEWNDA only for this code, so the check must precede the cast.
  if (code != HCBT_CREATEWND) return false;
  const char* className = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs->lpszClass;
  // An atom sits in the low 16 bits of the pointer and is no readable address. The range test must
  // come first, so that && keeps std::string from reading it.
  return reinterpret_cast<UINT_PTR>(className) > 0xFFFF &&  // a name, not an atom
         std::string(className) == HookedClass();
}

// Records the creation, subclasses the window as a framework does, answers cbtAnswer.
LRESULT CALLBACK SubclassingHook(int code, WPARAM wParam, LPARAM lParam) {
  if (CreatesHookedWindow(code, lParam)) {
    const auto* creation = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    // For HCBT_CREATEWND, wParam is the handle of the window being made; it already exists, so its
    // procedure can be replaced here.
    hookedWindow = reinterpret_cast<HWND>(wParam);
    seen.push_back(std::string("hook ") + creation->lpcs->lpszName);
    // The swap happens before any message is sent, so even WM_NCCREATE reaches SubclassProc.
    SetWindowLongA(hookedWindow, GWL_WNDPROC,
                   static_cast<LONG>(reinterpret_cast<LONG_PTR>(&SubclassProc)));
    // Returns without CallNextHookEx, so a refusal also ends the chain.
    if (cbtAnswer) return cbtAnswer;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A thread's hook, removed by the object's end.
class ScopedHook {
 public:
  // The default argument is evaluated by the calling thread, so a ScopedHook made in a worker
  // hooks that worker. A refused installation leaves a null handle, which the destructor skips.
  ScopedHook(int type, HOOKPROC proc, DWORD thread = GetCurrentThreadId())
      : handle_(SetWindowsHookExA(type, proc, nullptr, thread)) {}
  ~ScopedHook() {
    if (handle_) UnhookWindowsHookEx(handle_);
  }
  // A copy would unhook the same handle a second time.
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  HHOOK Handle() const { return handle_; }

 private:
  HHOOK handle_;
};

HWND CreateHooked(const char* name) {
  return CreateWindowExA(0, HookedClass(), name, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
}

void Reset() {
  seen.clear();
  hookedWindow = nullptr;
  cbtAnswer = 0;
}

TEST(CbtHook, SeesTheNewWindowBeforeItsFirstMessageAndItsSubclassGetsThemAll) {
  Reset();
  ScopedHook hook(WH_CBT, SubclassingHook);
  ASSERT_NE(nullptr, hook.Handle());
  HWND window = CreateHooked("first");
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(window, hookedWindow);
  EXPECT_EQ((std::vector<std::string>{"hook first", "subclass WM_NCCREATE", "subclass WM_CREATE"}),
            seen);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&SubclassProc), GetWindowLongA(window, GWL_WNDPROC));
  DestroyWindow(window);
}

TEST(CbtHook, ANonZeroAnswerRefusesTheWindowWithoutAnyMessage) {
  Reset();
  // Has to follow Reset, which sets the answer back to 0.
  cbtAnswer = 1;
  ScopedHook hook(WH_CBT, SubclassingHook);
  EXPECT_EQ(nullptr, CreateHooked("refused"));
  EXPECT_EQ(std::vector<std::string>{"hook refused"}, seen);
  // The handle was valid while the hook ran; after the refusal it must name no window.
  EXPECT_FALSE(IsWindow(hookedWindow));
}

TEST(CbtHook, AnUnhookedHookSeesNoMoreWindows) {
  Reset();
  // Not a ScopedHook, because the test itself removes the hook and checks that a second removal
  // fails.
  HHOOK handle = SetWindowsHookExA(WH_CBT, SubclassingHook, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(UnhookWindowsHookEx(handle));
  EXPECT_FALSE(UnhookWindowsHookEx(handle));
  EXPECT_EQ(ERROR_INVALID_HOOK_HANDLE, GetLastError());
  HWND window = CreateHooked("unhooked");
  // The "class" entries show that no hook ran: SubclassingHook would have put SubclassProc in
  // place.
  EXPECT_EQ((std::vector<std::string>{"class WM_NCCREATE", "class WM_CREATE"}), seen);
  DestroyWindow(window);
}

// Each hook of a chain notes its name and passes the call on; "self-removing" unhooks itself
// first and still passes on.
HHOOK selfRemoving = nullptr;
LRESULT CALLBACK NewerHook(int code, WPARAM wParam, LPARAM lParam) {
  if (CreatesHookedWindow(code, lParam)) seen.push_back("newer");
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
LRESULT CALLBACK SelfRemovingHook(int code, WPARAM wParam, LPARAM lParam) {
  // Other CBT notices are passed on with the hook left in place, so it removes itself only at the
  // first creation of a test window.
  if (!CreatesHookedWindow(code, lParam)) return CallNextHookEx(nullptr, code, wParam, lParam);
  seen.push_back("self-removing");
  UnhookWindowsHookEx(selfRemoving);
  // The handle is already unhooked here, yet the call must still reach the older hook; otherwise
  // "older" would be missing from the first sequence.
  return CallNextHookEx(selfRemoving, code, wParam, lParam);
}
LRESULT CALLBACK OlderHook(int code, WPARAM wParam, LPARAM lParam) {
  if (CreatesHookedWindow(code, lParam)) seen.push_back("older");
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(HookChain, TheNewestHookIsCalledFirstAndEachPassesTheCallOn) {
  Reset();
  ScopedHook older(WH_CBT, OlderHook);
  // Stored in the global because the hook procedure needs its own handle. It sits between the two
  // others, so its removal has to leave the newer hook linked to the older one.
  selfRemoving = SetWindowsHookExA(WH_CBT, SelfRemovingHook, nullptr, GetCurrentThreadId());
  ScopedHook newer(WH_CBT, NewerHook);
  HWND window = CreateHooked("chained");
  EXPECT_EQ((std::vector<std::string>{"newer", "self-removing", "older", "class WM_NCCREATE",
                                      "class WM_CREATE"}),
            seen);
  // Clears the list alone. The second creation then expects "newer" and "older" without
  // "self-removing", while the window's destruction between them adds nothing, as the hooks record
  // creations only.
  seen.clear();
  DestroyWindow(window);
  window = CreateHooked("chained again");
  EXPECT_EQ((std::vector<std::string>{"newer", "older", "class WM_NCCREATE", "class WM_CREATE"}),
            seen);
  DestroyWindow(window);
}

TEST(HookChain, AThreadsHooksSeeOnlyTheWindowsThatThreadCreates) {
  Reset();
  // Atomic because the worker stores the handle while the main thread polls it.
  std::atomic<HWND> fromWorker{nullptr};
  std::thread worker([&] {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the worker's queue
    ScopedHook hook(WH_CBT, OlderHook);
    fromWorker = CreateHooked("worker's");  // made by the main thread while the worker waits
  });
  // The main thread serves the worker's creation while it waits for the worker.
  while (!fromWorker) {
    MSG msg;
    // PeekMessageA returns at once when the queue is empty, so the loop gets back to checking
    // fromWorker; a blocking read could wait on after the window is made.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Besides ending the worker's writes, the join ensures that its ScopedHook has been destroyed
  // before the list is compared.
  worker.join();
  EXPECT_EQ((std::vector<std::string>{"older", "class WM_NCCREATE", "class WM_CREATE"}), seen);
  seen.clear();
  HWND fromMain = CreateHooked("main's");
  EXPECT_EQ((std::vector<std::string>{"class WM_NCCREATE", "class WM_CREATE"}), seen);
  DestroyWindow(fromWorker);
  DestroyWindow(fromMain);
}

TEST(HookChain, InstallationIsRefusedAsOnWindows) {
  struct Case {
    const char* what;
    int type;
    HOOKPROC proc;
    DWORD thread;
    DWORD error;
  };
  // A row breaks one rule and names the error it must give. Thread 0 stands for every thread,
  // which needs a module because the procedure would have to be loaded into other processes.
  const Case cases[] = {
      {"a hook type that is not offered", 2 /* WH_KEYBOARD */, OlderHook, GetCurrentThreadId(),
       ERROR_INVALID_HOOK_FILTER},
      {"no procedure", WH_CBT, nullptr, GetCurrentThreadId(), ERROR_INVALID_FILTER_PROC},
      {"every thread without a module", WH_CBT, OlderHook, 0, ERROR_HOOK_NEEDS_HMOD},
      {"a thread that does not exist", WH_MSGFILTER, OlderHook, 0x7FFFFFF0,
       ERROR_INVALID_PARAMETER},
  };
  const bool onlySomeTypes =
      ZRT_ON_LAYER("only the hook types the launcher and the framework use are offered");
  for (const Case& c : cases) {
    // Where the system offers WH_KEYBOARD, that installation would succeed, so the row applies to
    // the layer alone.
    if (c.error == ERROR_INVALID_HOOK_FILTER && !onlySomeTypes) continue;
    // Clears the error so that one left by the previous row cannot pass for this row's.
    SetLastError(0);
    EXPECT_EQ(nullptr, SetWindowsHookExA(c.type, c.proc, nullptr, c.thread)) << c.what;
    EXPECT_EQ(c.error, GetLastError()) << c.what;
  }
}

// WH_MSGFILTER: takes WM_APP, passes everything else on.
MSG filtered{};
// Starts at a value that the test never passes, so a match shows that the hook ran.
int filterCode = -100;
LRESULT CALLBACK TakingFilter(int code, WPARAM wParam, LPARAM lParam) {
  filterCode = code;
  // Copies the message, since the pointer belongs to the caller of CallMsgFilterA. It is stored
  // before the decision, so passed-on messages can be checked too.
  filtered = *reinterpret_cast<const MSG*>(lParam);
  if (filtered.message == WM_APP) return TRUE;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MessageFilterHook, CallMsgFilterGivesTheMessageAndCodeAndReportsWhetherItWasTaken) {
  MSG msg{};
  msg.message = WM_APP + 1;
  msg.wParam = 7;
  msg.lParam = 9;
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));  // no hook: nobody takes it
  ScopedHook hook(WH_MSGFILTER, TakingFilter);
  // WM_APP + 1 is passed on and no other hook takes it, so the answer stays FALSE although the
  // hook saw it.
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  EXPECT_EQ(msg.message, filtered.message);
  EXPECT_EQ(msg.wParam, filtered.wParam);
  EXPECT_EQ(msg.lParam, filtered.lParam);
  EXPECT_EQ(MSGF_DIALOGBOX, filterCode);
  msg.message = WM_APP;
  // Uses a code that is no predefined MSGF_ value, to show that the caller's number reaches the
  // hook unchanged.
  EXPECT_TRUE(CallMsgFilterA(&msg, 0x1234));
  EXPECT_EQ(0x1234, filterCode);
}

}  // namespace
