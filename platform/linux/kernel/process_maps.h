// A reader of a process's memory mappings (/proc/<pid>/maps) that needs no heap and takes no
// lock, so that the exception filter's helpers (module snapshots, memory status) may use it
// in signal context: the file is read with plain system calls into buffers on the stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrt {

struct Mapping {
  uint64_t start;
  uint64_t end;
  bool executable;
  uint64_t inode;
  const char* path;  // "" for anonymous mappings; valid only during the callback
};

// Calls visit(mapping, context) for every mapping in address order until it returns false.
// processId 0 is the calling process. False when the mappings cannot be read.
bool ForEachMapping(unsigned long processId, bool (*visit)(const Mapping&, void*),
                    void* context);

// "/proc/self/<leaf>" for processId 0, else "/proc/<processId>/<leaf>", built without the C
// library's formatting; cut to fit size.
void ProcessFilePath(unsigned long processId, const char* leaf, char* path, size_t size);

// Reads the whole small file at path into buffer (zero-terminated, cut to fit); the length
// read, or -1. Plain system calls only.
long ReadSmallFile(const char* path, char* buffer, size_t size);

}  // namespace zrt
