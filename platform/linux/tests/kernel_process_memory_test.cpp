// ReadProcessMemory on the current process: readable bytes are copied, an unreadable range
// fails without a fault.
#include <cstring>

#include "conformance.h"
#include "process_memory_reads.h"

namespace {

TEST(ProcessMemory, ReadsTheCurrentProcessOrFailsWithoutAFault) {
  static const char kText[] = "frame record";
  const ProcessMemoryRead cases[] = {
      {"readable", kText, sizeof kText, TRUE, sizeof kText, 0},
      {"nothing asked", nullptr, 0, TRUE, 0, 0},
      {"address zero", nullptr, 4, FALSE, 0, ERROR_NOACCESS},
  };
  ExpectProcessMemoryReads(cases);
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
