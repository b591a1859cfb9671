// ReadWholeFile: the bytes of an input file of the build's tools (resource scripts and the
// files they name, text tables), read at once.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// False when the file cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}
