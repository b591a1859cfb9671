// What the fuzz targets share: a folder of the process's own for the files they write, and the
// check that stops a run when a property of the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// A fresh folder under the temporary folder, named after the target and the process, removed
// with everything in it when the object goes. Fuzzed files are written there under one name
// each, so that millions of inputs leave no file behind.
class PrivateFolder {
 public:
  explicit PrivateFolder(const char* target);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The path of a file of this name in the folder.
  std::string File(const char* name) const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes the folder the current directory while the object lives, for readers that take a bare
// file name; the fuzzer's own relative paths (corpora, crash files) must still work afterwards.
class InFolder {
 public:
  explicit InFolder(const PrivateFolder& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Replaces the file with exactly these bytes.
void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Ends the run with a message when the property does not hold: the fuzzer saves the input.
void Require(bool holds, const char* property);

}  // namespace fuzz
