/*
 * Answers GlobalMemoryStatus by reading the system's physical and swap figures from /proc/meminfo
 * and measuring how much of the process's own address space is mapped. ReadMemoryFigures gathers
 * everything as 64-bit byte counts, and FillMemoryStatus then derives the load and narrows the
 * sizes to the Windows fields. Nothing is cached, so each call reads the counters afresh. A figure
 * that cannot be read stays 0 and is reported as such, since the call has no way to return an
 * error.
 */
#include "memory_status.h"

#include <cstring>
#include <sys/utsname.h>

#include "process_maps.h"

namespace zrt {
namespace {

// The lowest 64 KiB are never mapped (vm.mmap_min_addr), as on Windows.
constexpr uint64_t kLowestUserAddress = 0x10000;

SIZE_T Saturated(uint64_t value) {
  return value > 0xFFFFFFFFull ? static_cast<SIZE_T>(0xFFFFFFFFu) : static_cast<SIZE_T>(value);
}

// The value in kB of a "/proc/meminfo" line "Name:   123 kB", in bytes; 0 when absent.
uint64_t MeminfoBytes(const char* text, const char* name) {
  const size_t length = strlen(name);
  for (const char* line = text; *line;) {
    // The colon makes the name match whole, not as a prefix of a longer one; line[length] is read
    // only once the name has matched, so it stays within the text.
    if (strncmp(line, name, length) == 0 && line[length] == ':') {
      const char* p = line + length + 1;
      while (*p == ' ') ++p;
      uint64_t kilobytes = 0;
      for (; *p >= '0' && *p <= '9'; ++p) kilobytes = kilobytes * 10 + (*p - '0');
      return kilobytes * 1024;
    }
    const char* next = strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return 0;
}

// Top of a 32-bit process's user address space: 4 GiB less a page under a 64-bit kernel,
// 3 GiB under a 32-bit one.
uint64_t UserAddressLimit() {
  struct utsname names;
  if (uname(&names) == 0 && strcmp(names.machine, "x86_64") == 0) return 0xFFFFE000ull;
  return 0xC0000000ull;
}

struct MappedBytes {
  uint64_t limit;
  uint64_t total = 0;
  static bool Add(const Mapping& mapping, void* context) {
    auto& self = *static_cast<MappedBytes*>(context);
    const uint64_t start = mapping.start < kLowestUserAddress ? kLowestUserAddress : mapping.start;
    const uint64_t end = mapping.end > self.limit ? self.limit : mapping.end;
    // A mapping wholly outside the limits has end at or below start after clipping; adding it
    // would wrap the unsigned total.
    if (end > start) self.total += end - start;
    return true;
  }
};

MemoryFigures ReadMemoryFigures() {
  MemoryFigures figures = {};
  char meminfo[4096];
  if (ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo) > 0) {
    figures.totalPhysical = MeminfoBytes(meminfo, "MemTotal");
    figures.availablePhysical = MeminfoBytes(meminfo, "MemAvailable");
    // MeminfoBytes gives 0 for a missing line, so a kernel that does not report MemAvailable falls
    // back to MemFree.
    if (figures.availablePhysical == 0) figures.availablePhysical = MeminfoBytes(meminfo, "MemFree");
    figures.totalSwap = MeminfoBytes(meminfo, "SwapTotal");
    figures.freeSwap = MeminfoBytes(meminfo, "SwapFree");
  }
  MappedBytes mapped;
  mapped.limit = UserAddressLimit();
  figures.totalVirtual = mapped.limit - kLowestUserAddress;
  ForEachMapping(0, &MappedBytes::Add, &mapped);
  figures.availableVirtual =
      mapped.total < figures.totalVirtual ? figures.totalVirtual - mapped.total : 0;
  return figures;
}

}  // namespace

void FillMemoryStatus(const MemoryFigures& figures, MEMORYSTATUS* status) {
  const uint64_t used = figures.totalPhysical > figures.availablePhysical
                            ? figures.totalPhysical - figures.availablePhysical
                            : 0;
  // Multiplying first keeps the percentage in whole numbers: 8 GiB in total with 6 GiB available
  // gives 2 * 100 / 8 = 25. A total of 0 must not reach the division.
  status->dwMemoryLoad =
      figures.totalPhysical ? static_cast<DWORD>(used * 100 / figures.totalPhysical) : 0;
  status->dwTotalPhys = Saturated(figures.totalPhysical);
  status->dwAvailPhys = Saturated(figures.availablePhysical);
  // The commit limit: physical memory plus swap, as the page-file figures are on Windows.
  status->dwTotalPageFile = Saturated(figures.totalPhysical + figures.totalSwap);
  status->dwAvailPageFile = Saturated(figures.availablePhysical + figures.freeSwap);
  status->dwTotalVirtual = Saturated(figures.totalVirtual);
  status->dwAvailVirtual = Saturated(figures.availableVirtual);
}

}  // namespace zrt

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  zrt::FillMemoryStatus(zrt::ReadMemoryFigures(), status);
  status->dwLength = sizeof(MEMORYSTATUS);
}
