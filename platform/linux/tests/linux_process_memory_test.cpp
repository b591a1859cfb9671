// What only the Linux layer can show of ReadProcessMemory: a range that runs into a page made
// unreadable (mprotect) is copied up to the gap, without a fault.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "process_memory_reads.h"
#include "win32.h"

namespace {

// Two pages, the second unreadable: a range that runs from the first into the second has a
// readable head and a gap.
class PageWithGap {
 public:
  PageWithGap() : pageSize_(static_cast<size_t>(getpagesize())) {
    mapping_ = mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) return;
    memset(mapping_, 0x5A, pageSize_);
    mprotect(static_cast<char*>(mapping_) + pageSize_, pageSize_, PROT_NONE);
  }
  ~PageWithGap() {
    if (mapping_ != MAP_FAILED) munmap(mapping_, 2 * pageSize_);
  }
  bool Mapped() const { return mapping_ != MAP_FAILED; }
  // The address bytesBeforeGap bytes before the unreadable page.
  const char* BeforeGap(size_t bytesBeforeGap) const {
    return static_cast<const char*>(mapping_) + pageSize_ - bytesBeforeGap;
  }

 private:
  size_t pageSize_;
  void* mapping_;
};

TEST(LinuxProcessMemory, ARangeIsReadUpToAnUnreadablePage) {
  PageWithGap page;
  ASSERT_TRUE(page.Mapped());
  const ProcessMemoryRead cases[] = {
      {"wholly unreadable", page.BeforeGap(0), 8, FALSE, 0, ERROR_NOACCESS},
      {"runs into a gap", page.BeforeGap(4), 8, FALSE, 4, ERROR_PARTIAL_COPY},
      {"ends at the gap", page.BeforeGap(8), 8, TRUE, 8, 0},
  };
  ExpectProcessMemoryReads(cases);
}

}  // namespace
