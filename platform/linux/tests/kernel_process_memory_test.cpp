// ReadProcessMemory on the current process: readable bytes are copied, an unreadable range
// fails without a fault.
#include <cstring>

#include "conformance.h"

namespace {

TEST(ProcessMemory, ReadsTheCurrentProcessOrFailsWithoutAFault) {
  static const char kText[] = "frame record";
  struct Case {
    const char* name;
    const void* address;
    SIZE_T size;
    BOOL result;
    SIZE_T bytesRead;
    DWORD error;  // when the call fails
  } cases[] = {
      {"readable", kText, sizeof kText, TRUE, sizeof kText, 0},
      {"nothing asked", nullptr, 0, TRUE, 0, 0},
      {"address zero", nullptr, 4, FALSE, 0, ERROR_NOACCESS},
  };
  for (const Case& c : cases) {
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

TEST(ProcessMemory, OnlyTheCurrentProcessCanBeRead) {
  const HANDLE others[] = {nullptr, reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x1234))};
  for (HANDLE other : others) {
    int word = 7, copy = 0;
    SIZE_T bytesRead = 99;
    EXPECT_FALSE(ReadProcessMemory(other, &word, &copy, sizeof copy, &bytesRead));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(copy, 0);
  }
}

}  // namespace
