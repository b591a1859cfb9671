// Module snapshots live in a small static pool, outside the handle table, so that taking one
// needs neither the heap nor the table's lock (the exception filter takes them). CloseHandle
// hands their handles here first.
#pragma once

#include "win32.h"

namespace zrt {

// True when the handle was an open module snapshot, which is now released.
bool CloseSnapshotHandle(HANDLE handle);

}  // namespace zrt
