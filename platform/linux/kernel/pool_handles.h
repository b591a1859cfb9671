// Handles of the layer's small static pools (module snapshots, an exception filter's files),
// which live outside the handle table so that a filter can use them: the pool's base plus four
// times the slot, far above the table's values.
#pragma once

#include <cstdint>

#include "win32.h"

namespace zrt {

inline HANDLE PoolHandle(uintptr_t base, int slot) {
  return reinterpret_cast<HANDLE>(base + 4 * static_cast<uintptr_t>(slot));
}

// The slot a handle names in a pool of that many slots, or -1.
inline int PoolSlotOf(HANDLE handle, uintptr_t base, int slots) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value < base || value >= base + 4 * static_cast<uintptr_t>(slots) || value % 4 != 0)
    return -1;
  return static_cast<int>((value - base) / 4);
}

}  // namespace zrt
