// Files written by an unhandled-exception filter (the crash report). The filter may have
// interrupted its thread inside the allocator or holding the handle table's lock, so these
// files live in a small static pool outside the table, like module snapshots, and are opened,
// written and closed with plain system calls. CreateFileA takes this path for a write-only
// open on a thread that runs the filter; WriteFile and CloseHandle recognise the handles.
#pragma once

#include "win32.h"

namespace zrt {

// True when CreateFileA on this thread, with this access, opens a filter's file.
bool OpensFilterFile(DWORD desiredAccess);

// CreateFileA's dispositions and results, without sharing checks: a filter writes its
// report alone, at the end of the process.
HANDLE CreateFilterFile(LPCSTR fileName, DWORD creationDisposition);

// True when the handle is an open filter's file; *result is then WriteFile's result.
bool WriteFilterFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                     LPOVERLAPPED overlapped, BOOL* result);

// True when the handle was an open filter's file, which is now closed.
bool CloseFilterFile(HANDLE file);

}  // namespace zrt
