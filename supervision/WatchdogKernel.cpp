/*
 * Implements the watchdog's kernel interface by passing each call straight to the Win32 function,
 * and hands out the single instance that the launcher uses by default.
 */
#include "supervision/WatchdogKernel.h"

namespace {

class SystemKernel : public WatchdogKernel {
 public:
  HANDLE CreateSharedEvent(BOOL manualReset, BOOL initialState, LPCSTR name) override {
    return ::CreateEventA(nullptr, manualReset, initialState, name);
  }
  // The leading :: reaches the Win32 function; without it the method would call itself without
  // end.
  DWORD GetLastError() override { return ::GetLastError(); }
  BOOL CloseHandle(HANDLE object) override { return ::CloseHandle(object); }
  DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override {
    return ::WaitForSingleObject(object, milliseconds);
  }
  BOOL SetEvent(HANDLE event) override { return ::SetEvent(event); }
  BOOL ResetEvent(HANDLE event) override { return ::ResetEvent(event); }
  DWORD GetTickCount() override { return ::GetTickCount(); }
  BOOL TerminateProcess(HANDLE process, UINT exitCode) override {
    return ::TerminateProcess(process, exitCode);
  }
};

}  // namespace

WatchdogKernel& SystemWatchdogKernel() {
  // Built at the first call, and by one thread only even when several arrive together.
  static SystemKernel kernel;  // stateless: safe to use during static construction
  return kernel;
}
