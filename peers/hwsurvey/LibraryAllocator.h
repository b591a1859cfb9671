// LibraryAllocator.h: the allocator of every string that the library hands out.
#pragma once

#include <atomic>

#include "HwSurvey.h"

class LibraryAllocator : public Detection::Allocator {
 public:
  char* Allocate(std::size_t bytes) override;
  void Release(char* storage) override;
  // Strings handed out and not yet given back.
  long Outstanding() const { return outstanding_.load(); }

 private:
  std::atomic<long> outstanding_{0};
};

// The library's one allocator.
LibraryAllocator& TheLibraryAllocator();
