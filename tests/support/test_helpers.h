// Small helpers of the tests of every folder, for both systems (standard C++ alone, so that
// the Windows checks run under Wine use them too): a file's bytes, a text in lower case.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The file's bytes, as they are on the disk; empty when it is missing.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with its ASCII letters in lower case, as Windows compares file names.
inline std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
