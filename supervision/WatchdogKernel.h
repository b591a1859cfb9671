// WatchdogKernel: the kernel calls through which the watchdog sees time, the shared events and
// the game's process. The launcher uses the system's calls; tests put a controllable clock and
// scripted wait results behind the same interface.
#pragma once

#include "win32.h"

class WatchdogKernel {
 public:
  virtual ~WatchdogKernel() = default;
  virtual HANDLE CreateSharedEvent(BOOL manualReset, BOOL initialState, LPCSTR name) = 0;
  virtual DWORD GetLastError() = 0;  // why the last call failed
  virtual BOOL CloseHandle(HANDLE object) = 0;
  virtual DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) = 0;
  virtual BOOL SetEvent(HANDLE event) = 0;
  virtual BOOL ResetEvent(HANDLE event) = 0;
  virtual DWORD GetTickCount() = 0;
  virtual BOOL TerminateProcess(HANDLE process, UINT exitCode) = 0;
};

// The system's own calls; one object for the whole process.
WatchdogKernel& SystemWatchdogKernel();
