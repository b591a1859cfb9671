// The current folder on Linux. The record gives it in the form the tests' own paths have, not
// in the layer's Windows form that GetCurrentDirectoryA hands out.
#include "peers/game/CurrentFolder.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

std::string CurrentFolder() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}
