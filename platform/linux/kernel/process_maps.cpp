/*
 * Turns the text of a process's maps file into Mapping records and hands them to a callback one at
 * a time. ForEachMapping gathers each line from large chunks into a second stack buffer, and
 * ParseMapsLine reads it there, so a record's path points into that buffer and the next line
 * overwrites it. The parsing helpers move one shared cursor past what they consume, so they must
 * be called in the order of the fields.
 */
#include "process_maps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zrt {
namespace {

// Longest line kept whole: the fixed fields plus a path of PATH_MAX. A longer line is cut.
constexpr size_t kLineCapacity = 4096 + 128;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint64_t ParseHex(const char*& p) {
  uint64_t value = 0;
  for (; IsHexDigit(*p); ++p) {
    const char c = *p;
    // Setting bit 0x20 makes a letter lower case, so one subtraction serves both cases: 'B'
    // becomes 'b', and 'b' - 'a' + 10 is 11.
    const unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

uint64_t ParseDecimal(const char*& p) {
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return value;
}

void SkipField(const char*& p) {
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
}

// "start-end perms offset dev inode   path"
bool ParseMapsLine(char* line, Mapping& mapping) {
  const char* p = line;
  mapping.start = ParseHex(p);
  if (*p++ != '-') return false;
  mapping.end = ParseHex(p);
  while (*p == ' ') ++p;
  // Testing p[0] and p[1] first keeps a line that ends early from being read past its terminator.
  mapping.executable = p[0] && p[1] && p[2] == 'x';
  SkipField(p);  // perms
  SkipField(p);  // offset
  SkipField(p);  // device
  mapping.inode = ParseDecimal(p);
  while (*p == ' ') ++p;
  mapping.path = p;
  return true;
}

int OpenMaps(unsigned long processId) {
  char path[48];
  ProcessFilePath(processId, "maps", path, sizeof path);
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

void ProcessFilePath(unsigned long processId, const char* leaf, char* path, size_t size) {
  char text[48] = "/proc/";
  size_t length = 6;
  if (processId == 0) {
    for (const char* self = "self"; *self; ++self) text[length++] = *self;
  } else {
    char reversed[12];
    int count = 0;
    // The digits come out lowest first, 407 as "704", so the next loop copies them backwards.
    for (unsigned long v = processId; v != 0; v /= 10) reversed[count++] = '0' + v % 10;
    while (count > 0) text[length++] = reversed[--count];
  }
  text[length++] = '/';
  for (; *leaf && length + 1 < sizeof text; ++leaf) text[length++] = *leaf;
  size_t i = 0;
  for (; i < length && i + 1 < size; ++i) path[i] = text[i];
  path[i] = 0;
}

bool ForEachMapping(unsigned long processId, bool (*visit)(const Mapping&, void*),
                    void* context) {
  const int fd = OpenMaps(processId);
  if (fd < 0) return false;
  // Each read makes the kernel print the mappings from where the last one stopped: a few
  // large reads instead of one per kilobyte.
  char chunk[16384];
  char line[kLineCapacity];
  size_t lineLength = 0;
  bool going = true;
  while (going) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Line by line, each found and copied whole (a line may go on in the next chunk).
    const char* at = chunk;
    const char* const end = chunk + got;
    while (at < end && going) {
      const char* newline = static_cast<const char*>(memchr(at, '\n', end - at));
      const size_t piece = static_cast<size_t>((newline ? newline : end) - at);
      // One byte stays reserved for the terminator. Once the line is full, room is 0 and the rest
      // is dropped, while the cursor still moves on to the newline.
      const size_t room = sizeof line - 1 - lineLength;
      const size_t kept = piece < room ? piece : room;
      memcpy(line + lineLength, at, kept);
      lineLength += kept;
      // The chunk ended inside a line: lineLength keeps its value, so the next read continues the
      // same line.
      if (!newline) break;
      at = newline + 1;
      line[lineLength] = 0;
      lineLength = 0;
      Mapping mapping;
      if (ParseMapsLine(line, mapping)) going = visit(mapping, context);
    }
  }
  close(fd);
  return true;
}

long ReadSmallFile(const char* path, char* buffer, size_t size) {
  if (size == 0) return -1;
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  size_t total = 0;
  // Repeats because one read may return less than asked. With size 16 at most 15 bytes are read,
  // leaving one for the terminator.
  while (total + 1 < size) {
    const ssize_t got = read(fd, buffer + total, size - 1 - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  close(fd);
  buffer[total] = 0;
  return static_cast<long>(total);
}

}  // namespace zrt
