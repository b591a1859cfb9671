// The current folder on Windows, as the system gives it.
#include "peers/game/CurrentFolder.h"

#include "win32.h"

#include <vector>

std::string CurrentFolder() {
  // Asked for the size first; the folder may change between the calls, so ask until it fits.
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  while (needed != 0) {
    std::vector<char> buffer(needed);
    DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    if (length < needed) return std::string(buffer.data(), length);
    needed = length;
  }
  return std::string();
}
