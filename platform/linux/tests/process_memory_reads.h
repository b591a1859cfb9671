// The ReadProcessMemory checks that the kernel test and the Linux-only test share: each read of
// the current process gives its result, byte count and error, and copies what it read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "win32.h"

struct ProcessMemoryRead {
  const char* name;
  const void* address;
  SIZE_T size;
  BOOL result;
  SIZE_T bytesRead;
  DWORD error;  // when the call fails
};

template <size_t N>
void ExpectProcessMemoryReads(const ProcessMemoryRead (&cases)[N]) {
  for (const ProcessMemoryRead& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    memset(buffer, 0, sizeof buffer);
    SIZE_T bytesRead = 99;
    SetLastError(0);
    EXPECT_EQ(ReadProcessMemory(GetCurrentProcess(), c.address, buffer, c.size, &bytesRead),
              c.result);
    EXPECT_EQ(bytesRead, c.bytesRead);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.bytesRead > 0) {
      EXPECT_EQ(memcmp(buffer, c.address, c.bytesRead), 0);
    }
  }
}
