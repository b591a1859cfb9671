// GlobalMemoryStatus from the kernel's counters, in two steps so that the arithmetic (load,
// saturation at 4 GiB) can be checked on its own.
#pragma once

#include <cstdint>

#include "win32.h"

namespace zrt {

struct MemoryFigures {  // bytes, 64 bits wide
  uint64_t totalPhysical, availablePhysical;
  uint64_t totalSwap, freeSwap;
  uint64_t totalVirtual, availableVirtual;
};

// Fills every field but dwLength; figures above 0xFFFFFFFF saturate.
void FillMemoryStatus(const MemoryFigures& figures, MEMORYSTATUS* status);

}  // namespace zrt
