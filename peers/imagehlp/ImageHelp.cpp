// IMAGEHLP.DLL: the stack walk over frame pointers of 32-bit x86 code.
//
// Two kinds of frame have no frame pointer of their own, and the walk gets past both:
// - the kernel's system-call entry in the virtual shared object (__kernel_vsyscall), where a
//   thread that waits in a system call has its instruction pointer. It pushes ecx, edx and
//   ebp and may load ebp with a system-call argument; its return address is found from the
//   pushes made before the instruction pointer, its caller's ebp in the slot it was pushed to.
// - the C library's functions, built without frame pointers, which may hold anything in ebp
//   (a system call's sixth argument, for instance). When ebp does not lead to a frame above
//   the stack pointer, the walk takes the first frame record above the stack pointer: a saved
//   frame pointer that climbs the stack, followed by a return address just after a call
//   instruction in a module.
#include "imagehlp.h"

#include <sys/auxv.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum WalkState : DWORD { kNotStarted = 0, kWalking = 1, kEnded = 2, kLeftSystemCallEntry = 3 };
// Reserved[1] and Reserved[2] hold, after the system-call entry, its caller's stack pointer and
// frame pointer.

// The farthest a frame pointer lies above the stack pointer of its frame, and how far above the
// stack pointer a frame record is looked for.
constexpr DWORD kFrameReach = 1024 * 1024;
constexpr DWORD kRecordSearchWords = 4096;
constexpr DWORD kSystemCallEntryReach = 32;  // bytes decoded from the entry point

// Reads this process's memory through the kernel, so an unmapped address fails instead of
// faulting.
bool ReadOwnMemory(DWORD address, void* buffer, DWORD size) {
  iovec local = {buffer, size};
  iovec remote = {reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool ReadWords(HANDLE process, PREAD_PROCESS_MEMORY_ROUTINE readMemory, DWORD address,
               DWORD* words, DWORD count) {
  const DWORD size = count * sizeof(DWORD);
  if (!readMemory) return ReadOwnMemory(address, words, size);
  DWORD got = 0;
  return readMemory(process, address, words, size, &got) && got == size;
}

struct Walker {
  HANDLE process;
  PREAD_PROCESS_MEMORY_ROUTINE readMemory;
  PGET_MODULE_BASE_ROUTINE getModuleBase;

  bool Read(DWORD address, void* buffer, DWORD size) const {
    if (!readMemory) return ReadOwnMemory(address, buffer, size);
    DWORD got = 0;
    return readMemory(process, address, buffer, size, &got) && got == size;
  }
  bool Word(DWORD address, DWORD& word) const { return Read(address, &word, sizeof word); }

  // A return address: inside a module, just after a direct or an indirect call.
  bool IsReturnAddress(DWORD address) const {
    if (address < 8 || (getModuleBase && getModuleBase(process, address) == 0)) return false;
    unsigned char code[8];
    if (!Read(address - 8, code, sizeof code)) return false;
    if (code[8 - 5] == 0xE8) return true;  // call rel32
    static const int kIndirectCallLengths[] = {2, 3, 4, 6, 7};  // call r/m32: FF /2
    for (int length : kIndirectCallLengths) {
      if (code[8 - length] == 0xFF && ((code[8 - length + 1] >> 3) & 7) == 2) return true;
    }
    return false;
  }

  // A frame pointer that the walk can follow from a frame whose stack pointer is stack.
  bool IsFrameAbove(DWORD framePointer, DWORD stack) const {
    DWORD words[2];
    return framePointer >= stack && framePointer - stack <= kFrameReach &&
           Read(framePointer, words, sizeof words);
  }

  // A frame record at: a saved frame pointer that climbs the stack, then a return address.
  bool IsFrameRecord(DWORD at, DWORD& next) const {
    DWORD words[2];
    if (!Read(at, words, sizeof words)) return false;
    next = words[0];
    return next > at && next - at <= kFrameReach && IsReturnAddress(words[1]);
  }

  // The first frame record at or above stack whose caller's frame is a record too (a register
  // pushed beside a return address is seldom followed by a second such pair), or 0.
  DWORD FindFrameRecord(DWORD stack) const {
    DWORD at = stack & ~3u;
    for (DWORD i = 0; i < kRecordSearchWords; ++i, at += 4) {
      DWORD words[2], next, beyond;
      if (!Read(at, words, sizeof words)) return 0;
      if (IsFrameRecord(at, next) && IsFrameRecord(next, beyond)) return at;
    }
    return 0;
  }

  // The given frame pointer when the walk can follow it, else the first frame record above the
  // stack pointer; when there is none, the given one all the same (a frame of more than
  // kFrameReach bytes of locals), so that the walk still tries it.
  DWORD FramePointerFor(DWORD framePointer, DWORD stack) const {
    if (IsFrameAbove(framePointer, stack)) return framePointer;
    const DWORD record = FindFrameRecord(stack);
    return record != 0 ? record : framePointer;
  }
};

// Within the system-call entry of the virtual shared object, the words pushed before pc, and
// the slot (counted from the stack pointer) holding the caller's ebp, or -1 when ebp is not
// pushed at pc. False when pc is not there or the code is not the push/pop sequence expected.
bool SystemCallEntryFrame(const Walker& walker, DWORD pc, DWORD& pushed, int& ebpSlot) {
  const DWORD entry = static_cast<DWORD>(getauxval(AT_SYSINFO));
  if (entry == 0 || pc < entry || pc - entry >= kSystemCallEntryReach) return false;
  unsigned char code[kSystemCallEntryReach];
  if (!walker.Read(entry, code, sizeof code)) return false;
  int depth = 0, ebpDepth = -1;
  for (DWORD at = 0; at < sizeof code;) {
    if (entry + at == pc) {
      pushed = static_cast<DWORD>(depth);
      ebpSlot = ebpDepth < 0 ? -1 : depth - 1 - ebpDepth;
      return true;
    }
    const unsigned char op = code[at];
    if (op >= 0x50 && op <= 0x57) {  // push r32
      if (op == 0x55) ebpDepth = depth;
      ++depth;
      at += 1;
    } else if (op >= 0x58 && op <= 0x5F) {  // pop r32
      if (--depth < 0) return false;
      if (op == 0x5D) ebpDepth = -1;
      at += 1;
    } else if (op == 0x89 && at + 1 < sizeof code && (code[at + 1] & 0xC0) == 0xC0) {
      at += 2;  // mov between registers
    } else if ((op == 0x0F && at + 1 < sizeof code &&
                (code[at + 1] == 0x05 || code[at + 1] == 0x34)) ||
               (op == 0xCD && at + 1 < sizeof code && code[at + 1] == 0x80)) {
      at += 2;  // syscall, sysenter, int 0x80
    } else if (op == 0x90) {
      at += 1;
    } else {
      return false;  // ret (pc lies beyond it) or code this walk does not know
    }
  }
  return false;
}

// Fills the return address and the parameters of the frame at AddrFrame.
bool DescribeFrame(HANDLE process, PREAD_PROCESS_MEMORY_ROUTINE readMemory, STACKFRAME& frame) {
  DWORD words[6];  // saved frame pointer, return address, four parameters
  if (!ReadWords(process, readMemory, frame.AddrFrame.Offset, words, 2)) return false;
  frame.AddrReturn.Offset = words[1];
  frame.AddrReturn.Mode = AddrModeFlat;
  if (ReadWords(process, readMemory, frame.AddrFrame.Offset, words, 6)) {
    for (int i = 0; i < 4; ++i) frame.Params[i] = words[2 + i];
  }
  return true;
}

// Moves from the frame described to its caller's.
bool StepToCaller(HANDLE process, PREAD_PROCESS_MEMORY_ROUTINE readMemory, STACKFRAME& frame) {
  DWORD savedFramePointer;
  if (!ReadWords(process, readMemory, frame.AddrFrame.Offset, &savedFramePointer, 1))
    return false;
  if (frame.AddrReturn.Offset == 0 || savedFramePointer <= frame.AddrFrame.Offset) return false;
  frame.AddrPC.Offset = frame.AddrReturn.Offset;
  frame.AddrStack.Offset = frame.AddrFrame.Offset + 8;
  frame.AddrFrame.Offset = savedFramePointer;
  return true;
}

// The first frame: in the system-call entry its return address comes from the pushes made so
// far; elsewhere from the frame record at the frame pointer, or the first one above the stack
// pointer when the frame pointer leads nowhere.
bool DescribeFirstFrame(const Walker& walker, STACKFRAME& frame) {
  DWORD pushed = 0;
  int ebpSlot = -1;
  const DWORD stack = frame.AddrStack.Offset;
  if (SystemCallEntryFrame(walker, frame.AddrPC.Offset, pushed, ebpSlot)) {
    DWORD returnAddress, callerFramePointer = frame.AddrFrame.Offset;
    if (!walker.Word(stack + 4 * pushed, returnAddress) ||
        (ebpSlot >= 0 && !walker.Word(stack + 4 * ebpSlot, callerFramePointer)))
      return false;
    frame.AddrReturn.Offset = returnAddress;
    frame.AddrReturn.Mode = AddrModeFlat;
    frame.Reserved[0] = kLeftSystemCallEntry;
    frame.Reserved[1] = stack + 4 * pushed + 4;
    frame.Reserved[2] = callerFramePointer;
    return true;
  }
  frame.AddrFrame.Offset = walker.FramePointerFor(frame.AddrFrame.Offset, stack);
  return frame.AddrFrame.Offset != 0 &&
         DescribeFrame(walker.process, walker.readMemory, frame);
}

// The caller of the system-call entry: a C library function without a frame pointer of its
// own, whose return address is that of the frame record that the walk finds next.
bool DescribeEntryCaller(const Walker& walker, STACKFRAME& frame) {
  const DWORD stack = frame.Reserved[1];
  frame.AddrPC.Offset = frame.AddrReturn.Offset;
  frame.AddrStack.Offset = stack;
  frame.AddrFrame.Offset = walker.FramePointerFor(frame.Reserved[2], stack);
  return frame.AddrFrame.Offset != 0 &&
         DescribeFrame(walker.process, walker.readMemory, frame);
}

}  // namespace

IMAGEHLP_API BOOL WINAPI StackWalk(DWORD machineType, HANDLE process, HANDLE /*thread*/,
                                   LPSTACKFRAME frame, LPVOID /*contextRecord*/,
                                   PREAD_PROCESS_MEMORY_ROUTINE readMemory,
                                   PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
                                   PGET_MODULE_BASE_ROUTINE getModuleBase,
                                   PTRANSLATE_ADDRESS_ROUTINE /*translateAddress*/) {
  if (machineType != IMAGE_FILE_MACHINE_I386 || !frame || frame->AddrPC.Mode != AddrModeFlat ||
      frame->AddrFrame.Mode != AddrModeFlat) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Walker walker = {process, readMemory, getModuleBase};
  DWORD& state = frame->Reserved[0];
  bool described;
  switch (state) {
    case kNotStarted:
      state = kWalking;
      described = DescribeFirstFrame(walker, *frame);
      break;
    case kLeftSystemCallEntry:
      state = kWalking;
      described = DescribeEntryCaller(walker, *frame);
      break;
    case kWalking:
      described = StepToCaller(process, readMemory, *frame) && frame->AddrFrame.Offset != 0 &&
                  DescribeFrame(process, readMemory, *frame);
      break;
    default:
      described = false;
      break;
  }
  if (!described) {
    state = kEnded;
    return FALSE;
  }
  frame->Far = FALSE;
  frame->Virtual = FALSE;
  frame->FuncTableEntry =
      functionTableAccess ? functionTableAccess(process, frame->AddrPC.Offset) : nullptr;
  return TRUE;
}

IMAGEHLP_API LPVOID WINAPI SymFunctionTableAccess(HANDLE /*process*/, DWORD /*addressBase*/) {
  return nullptr;
}

IMAGEHLP_API DWORD WINAPI SymGetModuleBase(HANDLE /*process*/, DWORD address) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD base = 0;
  MODULEENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more && base == 0;
       more = Module32Next(snapshot, &entry)) {
    const DWORD start = reinterpret_cast<uintptr_t>(entry.modBaseAddr);
    if (address >= start && address - start < entry.modBaseSize) base = start;
  }
  CloseHandle(snapshot);
  return base;
}
