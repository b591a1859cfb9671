// The profile functions on a fuzzed file: the section and key lists into buffers of every small
// size and into one that holds them whole, the values and numbers of the first keys, and writes
// that replace, add and delete keys and sections, each read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "win32.h"

namespace {

const size_t kNamesExamined = 4;
const DWORD kSmallSizes[] = {0, 1, 2, 3, 4, 5, 8};

// A buffer of exactly that many bytes, so that the sanitizer sees any byte written past it.
std::unique_ptr<char[]> Buffer(DWORD size) { return std::unique_ptr<char[]>(new char[size]); }

// The listing of section names (section null) or of the section's keys, whole.
std::vector<std::string> Names(const char* section, const std::string& file, DWORD fullSize) {
  std::unique_ptr<char[]> full = Buffer(fullSize);
  const DWORD length = GetPrivateProfileStringA(section, nullptr, "", full.get(), fullSize,
                                                file.c_str());
  fuzz::Require(length + 2 <= fullSize, "a list that fits is not cut");
  fuzz::Require(full[length] == '\0', "a list ends in a zero");
  for (DWORD size : kSmallSizes) {
    std::unique_ptr<char[]> small = Buffer(size);
    const DWORD cut = GetPrivateProfileStringA(section, nullptr, "", small.get(), size,
                                               file.c_str());
    fuzz::Require(size == 0 ? cut == 0 : cut < size && small[cut] == '\0',
                  "a list fits its buffer with its zero");
    fuzz::Require(std::memcmp(small.get(), full.get(), cut) == 0,
                  "a list cut short begins as the whole list");
  }
  std::vector<std::string> names;
  for (const char* name = full.get(); *name && names.size() < kNamesExamined;
       name += std::strlen(name) + 1) {
    names.emplace_back(name);
  }
  return names;
}

// The key's value in buffers of every small size and in one that holds it whole.
std::string Value(const std::string& section, const std::string& key, const std::string& file,
                  DWORD fullSize) {
  std::unique_ptr<char[]> full = Buffer(fullSize);
  const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "default",
                                                full.get(), fullSize, file.c_str());
  fuzz::Require(length + 1 < fullSize && full[length] == '\0', "a value that fits is not cut");
  for (DWORD size : kSmallSizes) {
    std::unique_ptr<char[]> small = Buffer(size);
    const DWORD cut = GetPrivateProfileStringA(section.c_str(), key.c_str(), "default",
                                               small.get(), size, file.c_str());
    fuzz::Require(size == 0 ? cut == 0 : cut < size && small[cut] == '\0',
                  "a value fits its buffer with its zero");
  }
  GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, file.c_str());
  return std::string(full.get(), length);
}

void WriteAndReadBack(const std::string& section, const std::string& key,
                      const std::string& file, DWORD fullSize) {
  const char kWritten[] = "written value";
  fuzz::Require(WritePrivateProfileStringA(section.c_str(), key.c_str(), kWritten, file.c_str()),
                "a write succeeds");
  fuzz::Require(Value(section, key, file, fullSize + sizeof kWritten + key.size() + 8) ==
                    kWritten,
                "a written value reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::PrivateFolder folder("profile");
  static const std::string file = folder.File("fuzzed.ini");
  fuzz::WriteWholeFile(file, data, size);
  // No list or value read from the file is longer than the file.
  const DWORD fullSize = static_cast<DWORD>(size) + 16;

  const std::vector<std::string> sections = Names(nullptr, file, fullSize);
  for (const std::string& section : sections) {
    for (const std::string& key : Names(section.c_str(), file, fullSize))
      Value(section, key, file, fullSize);
  }

  // Writes: each grows the file by at most a line of its own.
  const std::string section = sections.empty() ? "CONFIG" : sections.front();
  const std::vector<std::string> keys = Names(section.c_str(), file, fullSize);
  if (!keys.empty()) WriteAndReadBack(section, keys.front(), file, fullSize);
  WriteAndReadBack(section, "New Key", file, fullSize + 64);
  WriteAndReadBack("New Section", "Version", file, fullSize + 128);
  if (!keys.empty()) WritePrivateProfileStringA(section.c_str(), keys.front().c_str(), nullptr,
                                                file.c_str());
  WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str());
  Names(nullptr, file, fullSize + 192);
  return 0;
}
