// IMAGEHLP.DLL: the stack walk over frame pointers of 32-bit x86 code.
#include "imagehlp.h"

#include <sys/uio.h>
#include <unistd.h>

namespace {

enum WalkState : DWORD { kNotStarted = 0, kWalking = 1, kEnded = 2 };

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

}  // namespace

IMAGEHLP_API BOOL WINAPI StackWalk(DWORD machineType, HANDLE process, HANDLE /*thread*/,
                                   LPSTACKFRAME frame, LPVOID /*contextRecord*/,
                                   PREAD_PROCESS_MEMORY_ROUTINE readMemory,
                                   PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
                                   PGET_MODULE_BASE_ROUTINE /*getModuleBase*/,
                                   PTRANSLATE_ADDRESS_ROUTINE /*translateAddress*/) {
  if (machineType != IMAGE_FILE_MACHINE_I386 || !frame || frame->AddrPC.Mode != AddrModeFlat ||
      frame->AddrFrame.Mode != AddrModeFlat) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD& state = frame->Reserved[0];
  if (state == kEnded) return FALSE;
  if (state == kWalking && !StepToCaller(process, readMemory, *frame)) {
    state = kEnded;
    return FALSE;
  }
  if (frame->AddrFrame.Offset == 0 || !DescribeFrame(process, readMemory, *frame)) {
    state = kEnded;
    return FALSE;
  }
  state = kWalking;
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
