/*
 * Hands out malloc storage and counts the blocks still held, through one allocator created at its
 * first use.
 */
#include "peers/hwsurvey/LibraryAllocator.h"

#include <cstdlib>

char* LibraryAllocator::Allocate(std::size_t bytes) {
  char* storage = static_cast<char*>(std::malloc(bytes));
  if (storage) ++outstanding_;
  return storage;
}

void LibraryAllocator::Release(char* storage) {
  // A null pointer was never counted, so it must not lower the count.
  if (!storage) return;
  --outstanding_;
  std::free(storage);
}

LibraryAllocator& TheLibraryAllocator() {
  static LibraryAllocator allocator;
  return allocator;
}
