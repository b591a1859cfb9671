// imagehlp.h: the published interface of the image-help library "IMAGEHLP.DLL" that the
// launcher loads at run time for its crash report's stack walk: the 32-bit x86 stack-frame
// record and the three entry points, looked up by name with GetProcAddress.
#pragma once

#include "win32.h"

#define IMAGE_FILE_MACHINE_I386 0x014c

#define IMAGEHLP_API extern "C" __attribute__((visibility("default")))

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS {
  DWORD Offset;
  WORD Segment;
  ADDRESS_MODE Mode;
};
typedef ADDRESS* LPADDRESS;

struct KDHELP {
  DWORD Thread;
  DWORD ThCallbackStack;
  DWORD NextCallback;
  DWORD FramePointer;
  DWORD KiCallUserMode;
  DWORD KeUserCallbackDispatcher;
  DWORD SystemRangeStart;
  DWORD ThCallbackBStore;
  DWORD KiUserExceptionDispatcher;
  DWORD StackBase;
  DWORD StackLimit;
  DWORD Reserved[5];
};

// One frame of a walk. The caller zeroes it and sets AddrPC, AddrFrame and AddrStack (flat
// mode) from the thread's context; each successful StackWalk call then describes one frame,
// innermost first. Reserved is the library's own state between calls.
struct STACKFRAME {
  ADDRESS AddrPC;
  ADDRESS AddrReturn;
  ADDRESS AddrFrame;
  ADDRESS AddrStack;
  LPVOID FuncTableEntry;
  DWORD Params[4];
  BOOL Far;
  BOOL Virtual;
  DWORD Reserved[3];
  KDHELP KdHelp;
  ADDRESS AddrBStore;
};
typedef STACKFRAME* LPSTACKFRAME;

typedef BOOL(WINAPI* PREAD_PROCESS_MEMORY_ROUTINE)(HANDLE process, DWORD baseAddress,
                                                   LPVOID buffer, DWORD size,
                                                   LPDWORD bytesRead);
typedef LPVOID(WINAPI* PFUNCTION_TABLE_ACCESS_ROUTINE)(HANDLE process, DWORD addressBase);
typedef DWORD(WINAPI* PGET_MODULE_BASE_ROUTINE)(HANDLE process, DWORD address);
typedef DWORD(WINAPI* PTRANSLATE_ADDRESS_ROUTINE)(HANDLE process, HANDLE thread,
                                                  LPADDRESS address);

// Walks the frame-pointer chain of the current process, one frame per call: FALSE for a
// machine other than IMAGE_FILE_MACHINE_I386, a frame record not in flat mode, an unreadable
// or zero frame, or a chain that does not climb the stack (so every walk ends). A first frame
// in the kernel's system-call entry gets its return address from the entry's pushes; a frame
// pointer that leads to no frame above the stack pointer (code built without frame pointers)
// is replaced by the first frame record above it whose return address follows a call in a
// module that getModuleBase knows. Memory is read with readMemory when given, else directly
// from the current process, never faulting. Safe in an exception filter.
IMAGEHLP_API BOOL WINAPI StackWalk(DWORD machineType, HANDLE process, HANDLE thread,
                                   LPSTACKFRAME frame, LPVOID contextRecord,
                                   PREAD_PROCESS_MEMORY_ROUTINE readMemory,
                                   PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
                                   PGET_MODULE_BASE_ROUTINE getModuleBase,
                                   PTRANSLATE_ADDRESS_ROUTINE translateAddress);
// The frame-omission record of the function at an address; null, as the modules carry none
// (every frame is found through its frame pointer).
IMAGEHLP_API LPVOID WINAPI SymFunctionTableAccess(HANDLE process, DWORD addressBase);
// The base address of the module that holds an address, or 0.
IMAGEHLP_API DWORD WINAPI SymGetModuleBase(HANDLE process, DWORD address);

typedef decltype(&StackWalk) PSTACK_WALK_ROUTINE;
