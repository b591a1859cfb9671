// Processor faults arrive as signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE) on the faulting thread,
// on its alternate signal stack. The handler turns the signal's machine context into an
// EXCEPTION_RECORD and a 32-bit CONTEXT and dispatches them: to the innermost ZrtTryExcept
// guard of the thread if there is one, else to the unhandled-exception filter. Everything on
// that path is async-signal-safe: records live on the (alternate) stack, the per-thread state
// is initial-exec TLS, the filter pointer is an atomic.
#include "exceptions.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <exception>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "win32.h"

namespace zrt {
namespace {

// Room for the filter's report writing and for the library calls it makes.
constexpr size_t kAlternateStackSize = 256 * 1024;
// A SIGSEGV this close to the stack pointer is the stack running into its limit.
constexpr uint32_t kStackOverflowReach = 64 * 1024;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kPageFaultTrap = 14;
constexpr uint32_t kPageFaultWrite = 0x2, kPageFaultFetch = 0x10;
constexpr DWORD kNoncontinuableException = 0xC0000025;
// The code of a C++ exception that no handler takes, as the platform's compiler raises it.
constexpr DWORD kCxxException = 0xE06D7363;
// A filter that has not ended the process by then is stuck (a lock or the heap held by the
// faulting code): the process ends with the exception code all the same.
constexpr unsigned kFilterDeadlineSeconds = 10;

struct Guard {
  sigjmp_buf jump;
  Guard* outer;
  DWORD code;
};

struct ThreadExceptionState {
  Guard* guard;
  bool dispatching;  // inside the filter: a second fault there is not dispatched again
};
thread_local ThreadExceptionState threadState __attribute__((tls_model("initial-exec")));

struct AlternateStack {
  void* mapping = nullptr;
  ~AlternateStack() {
    if (!mapping) return;
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(mapping, kAlternateStackSize + getpagesize());
  }
};
thread_local AlternateStack alternateStack;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> unhandledFilter{nullptr};
std::atomic<bool> handlersInstalled{false};

void OnFaultSignal(int signal, siginfo_t* info, void* machineContext);

void InstallSignalHandlers() {
  if (handlersInstalled.exchange(true)) return;
  struct sigaction action = {};
  action.sa_sigaction = OnFaultSignal;
  // SA_NODEFER: a fault inside the filter must arrive too (for its guards), not kill at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

void EndByDefaultAction(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Returning re-runs the faulting instruction, which now ends the process by the signal.
}

[[noreturn]] void EndWithCode(DWORD code) {
  TerminateProcess(GetCurrentProcess(), code);
  _exit(static_cast<int>(code & 0xFF));  // only if the layer's termination failed
}

std::atomic<DWORD> deadlineCode{0};

void OnFilterDeadline(int) { EndWithCode(deadlineCode.load()); }

void ArmFilterDeadline(DWORD code) {
  deadlineCode.store(code);
  struct sigaction action = {};
  action.sa_handler = OnFilterDeadline;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(kFilterDeadlineSeconds);
}

void CopyContextBack(const CONTEXT& context, ucontext_t* uc) {
  greg_t* r = uc->uc_mcontext.gregs;
  r[REG_EDI] = context.Edi;
  r[REG_ESI] = context.Esi;
  r[REG_EBX] = context.Ebx;
  r[REG_EDX] = context.Edx;
  r[REG_ECX] = context.Ecx;
  r[REG_EAX] = context.Eax;
  r[REG_EBP] = context.Ebp;
  r[REG_EIP] = context.Eip;
  r[REG_ESP] = context.Esp;
  r[REG_EFL] = context.EFlags;
}

// signal 0: a software exception from RaiseException (uc null).
void Dispatch(EXCEPTION_RECORD& record, CONTEXT& context, int signal, ucontext_t* uc) {
  ThreadExceptionState& state = threadState;
  if (Guard* guard = state.guard) {
    guard->code = record.ExceptionCode;
    siglongjmp(guard->jump, 1);
  }
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = unhandledFilter.load();
  if (state.dispatching || !filter) {
    if (signal != 0 && state.dispatching) return EndByDefaultAction(signal);
    EndWithCode(record.ExceptionCode);
  }
  EXCEPTION_POINTERS pointers = {&record, &context};
  state.dispatching = true;
  ArmFilterDeadline(record.ExceptionCode);
  const LONG verdict = filter(&pointers);
  alarm(0);
  state.dispatching = false;
  if (verdict != EXCEPTION_CONTINUE_EXECUTION) EndWithCode(record.ExceptionCode);
  if (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) EndWithCode(kNoncontinuableException);
  if (uc) CopyContextBack(context, uc);
}

void FillContext(const ucontext_t* uc, CONTEXT& context) {
  const greg_t* r = uc->uc_mcontext.gregs;
  context.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
  context.SegGs = r[REG_GS] & 0xFFFF;
  context.SegFs = r[REG_FS] & 0xFFFF;
  context.SegEs = r[REG_ES] & 0xFFFF;
  context.SegDs = r[REG_DS] & 0xFFFF;
  context.Edi = r[REG_EDI];
  context.Esi = r[REG_ESI];
  context.Ebx = r[REG_EBX];
  context.Edx = r[REG_EDX];
  context.Ecx = r[REG_ECX];
  context.Eax = r[REG_EAX];
  context.Ebp = r[REG_EBP];
  context.Eip = r[REG_EIP];
  context.SegCs = r[REG_CS] & 0xFFFF;
  context.EFlags = r[REG_EFL];
  context.Esp = r[REG_ESP];
  context.SegSs = r[REG_SS] & 0xFFFF;
  if (const auto* fpu = uc->uc_mcontext.fpregs) {
    FLOATING_SAVE_AREA& area = context.FloatSave;
    area.ControlWord = fpu->cw & 0xFFFF;
    area.StatusWord = fpu->sw & 0xFFFF;
    area.TagWord = fpu->tag & 0xFFFF;
    area.ErrorOffset = fpu->ipoff;
    area.ErrorSelector = fpu->cssel;
    area.DataOffset = fpu->dataoff;
    area.DataSelector = fpu->datasel;
    static_assert(sizeof fpu->_st == SIZE_OF_80387_REGISTERS, "x87 register file");
    memcpy(area.RegisterArea, fpu->_st, SIZE_OF_80387_REGISTERS);
  }
}

DWORD FloatingPointCode(int siCode) {
  switch (siCode) {
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
    default: return EXCEPTION_FLT_INVALID_OPERATION;
  }
}

void SetAccessInformation(EXCEPTION_RECORD& record, ULONG_PTR kind, ULONG_PTR address) {
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = kind;
  record.ExceptionInformation[1] = address;
}

void FillSegmentationFault(const siginfo_t* info, const CONTEXT& context, uint32_t trap,
                           uint32_t error, EXCEPTION_RECORD& record) {
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  if (trap != kPageFaultTrap) {
    // A general-protection fault has no address; Windows reports it as a read of 0xFFFFFFFF.
    return SetAccessInformation(record, 0, 0xFFFFFFFFu);
  }
  const uint32_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  const ULONG_PTR kind = (error & kPageFaultFetch) ? 8 : (error & kPageFaultWrite) ? 1 : 0;
  SetAccessInformation(record, kind, address);
  const uint32_t distance =
      address > context.Esp ? address - context.Esp : context.Esp - address;
  if (distance <= kStackOverflowReach) record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
}

// kill, sigqueue, tgkill and the like give si_code <= 0: the signal names no faulting access,
// and its trap number and si_addr (which then holds the sender's pid) describe nothing.
bool SentByAProcess(const siginfo_t* info) { return info->si_code <= 0; }

// The code a parent reads when such a signal kills a process without a filter (processes.cpp),
// and no information words: there is no faulting address to report.
DWORD CodeOfSentSignal(int signal) {
  switch (signal) {
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    default: return EXCEPTION_ACCESS_VIOLATION;  // SIGSEGV, SIGBUS
  }
}

void FillRecord(int signal, const siginfo_t* info, const ucontext_t* uc, const CONTEXT& context,
                EXCEPTION_RECORD& record) {
  record.ExceptionAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(context.Eip));
  if (SentByAProcess(info)) {
    record.ExceptionCode = CodeOfSentSignal(signal);
    return;
  }
  const greg_t* r = uc->uc_mcontext.gregs;
  switch (signal) {
    case SIGSEGV:
      return FillSegmentationFault(info, context, r[REG_TRAPNO], r[REG_ERR], record);
    case SIGBUS:
      if (info->si_code == BUS_ADRALN) {
        record.ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
        return;
      }
      record.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
      SetAccessInformation(record, 0, reinterpret_cast<uintptr_t>(info->si_addr));
      return;
    case SIGILL:
      record.ExceptionCode = (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
                                 ? EXCEPTION_PRIV_INSTRUCTION
                                 : EXCEPTION_ILLEGAL_INSTRUCTION;
      return;
    default:
      record.ExceptionCode = FloatingPointCode(info->si_code);
      return;
  }
}

void OnFaultSignal(int signal, siginfo_t* info, void* machineContext) {
  const int savedErrno = errno;
  auto* uc = static_cast<ucontext_t*>(machineContext);
  EXCEPTION_RECORD record = {};
  CONTEXT context = {};
  FillContext(uc, context);
  FillRecord(signal, info, uc, context, record);
  Dispatch(record, context, signal, uc);
  errno = savedErrno;
}

// An exception that no handler takes (or any other call of std::terminate) reaches the filter
// as the platform's C++ exception, on the thread that threw it, instead of ending the process
// by abort. The throw site's frames are still on the stack: the unwinder calls std::terminate
// before it unwinds anything. Inside a ZrtTryExcept guard the guard takes it, as __except takes
// 0xE06D7363; the exception object is then never freed, which only the crash filter's guards
// can meet, on the way out of the process.
[[noreturn]] void RaiseUncaughtCxxException() {
  RaiseException(kCxxException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  EndWithCode(kCxxException);  // not reached: a noncontinuable exception never comes back
}

}  // namespace

bool InUnhandledExceptionFilter() { return threadState.dispatching; }

void PrepareThreadForExceptions() {
  if (alternateStack.mapping) return;
  stack_t current = {};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  const size_t guardSize = getpagesize();
  void* mapping = mmap(nullptr, kAlternateStackSize + guardSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return;
  mprotect(mapping, guardSize, PROT_NONE);  // an overflow of the handler itself faults
  stack_t stack = {};
  stack.ss_sp = static_cast<char*>(mapping) + guardSize;
  stack.ss_size = kAlternateStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(mapping, kAlternateStackSize + guardSize);
    return;
  }
  alternateStack.mapping = mapping;
}

}  // namespace zrt

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  if (!zrt::handlersInstalled.load()) {
    zrt::PrepareThreadForExceptions();
    zrt::InstallSignalHandlers();
    zrt::PrepareLocalTimeForFilters();
    std::set_terminate(zrt::RaiseUncaughtCxxException);
  }
  return zrt::unhandledFilter.exchange(filter);
}

__attribute__((noinline)) void RaiseException(DWORD code, DWORD flags, DWORD argumentCount,
                                              const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record = {};
  CONTEXT context = {};
  // The caller's view: execution resumes at the return address with the caller's frame.
  auto* frame = static_cast<DWORD*>(__builtin_frame_address(0));
  context.ContextFlags = CONTEXT_FULL;
  context.Ebp = frame[0];
  context.Eip = frame[1];
  context.Esp = reinterpret_cast<uintptr_t>(frame + 2);
  asm volatile("movl %%ebx, %0\n\tmovl %%esi, %1\n\tmovl %%edi, %2"
               : "=m"(context.Ebx), "=m"(context.Esi), "=m"(context.Edi));
  unsigned cs, ss, ds, es, fs, gs, eflags;
  asm volatile("mov %%cs, %0\n\tmov %%ss, %1\n\tmov %%ds, %2" : "=r"(cs), "=r"(ss), "=r"(ds));
  asm volatile("mov %%es, %0\n\tmov %%fs, %1\n\tmov %%gs, %2" : "=r"(es), "=r"(fs), "=r"(gs));
  asm volatile("pushfl\n\tpopl %0" : "=r"(eflags));
  context.SegCs = cs & 0xFFFF;
  context.SegSs = ss & 0xFFFF;
  context.SegDs = ds & 0xFFFF;
  context.SegEs = es & 0xFFFF;
  context.SegFs = fs & 0xFFFF;
  context.SegGs = gs & 0xFFFF;
  context.EFlags = eflags;
  record.ExceptionCode = code;
  record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(context.Eip));
  if (arguments) {
    const DWORD kept = argumentCount < EXCEPTION_MAXIMUM_PARAMETERS ? argumentCount
                                                                    : EXCEPTION_MAXIMUM_PARAMETERS;
    record.NumberParameters = kept;
    for (DWORD i = 0; i < kept; ++i) record.ExceptionInformation[i] = arguments[i];
  }
  zrt::Dispatch(record, context, 0, nullptr);
}

BOOL ZrtTryExcept(void (*procedure)(void* context), void* context, DWORD* exceptionCode) {
  zrt::ThreadExceptionState& state = zrt::threadState;
  zrt::Guard guard;
  guard.outer = state.guard;
  guard.code = 0;
  if (sigsetjmp(guard.jump, 1) == 0) {
    state.guard = &guard;
    procedure(context);
    state.guard = guard.outer;
    return TRUE;
  }
  zrt::threadState.guard = guard.outer;
  if (exceptionCode) *exceptionCode = guard.code;
  return FALSE;
}
