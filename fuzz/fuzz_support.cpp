/*
 * Gives fuzz targets a scratch folder, a scoped current directory, file writes and property
 * checks. Failures in setup, writing or a property end in Fail, so callers handle no errors. The
 * current directory is process-wide, so InFolder objects must nest.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "win32.h"

namespace fuzz {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
  // abort runs no destructors, so a PrivateFolder stays on disk after a failure.
  std::abort();
}

}  // namespace

PrivateFolder::PrivateFolder(const char* target) {
  std::error_code error;
  path_ = std::filesystem::temp_directory_path(error) /
          ("zrt-fuzz-" + std::string(target) + "-" + std::to_string(GetCurrentProcessId()));
  // A folder of this name was left by an earlier process of the same id that crashed.
  std::filesystem::remove_all(path_, error);
  // False also means the folder already exists, so a leftover that remove_all could not clear
  // stops the run.
  if (!std::filesystem::create_directories(path_, error))
    Fail("cannot make the folder " + path_.string() + ": " + error.message());
}

PrivateFolder::~PrivateFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string PrivateFolder::File(const char* name) const { return (path_ / name).string(); }

InFolder::InFolder(const PrivateFolder& folder) {
  std::error_code error;
  previous_ = std::filesystem::current_path(error);
  if (error || !SetCurrentDirectoryA(folder.Path().string().c_str()))
    Fail("cannot enter the folder " + folder.Path().string());
}

InFolder::~InFolder() {
  if (!SetCurrentDirectoryA(previous_.string().c_str()))
    Fail("cannot go back to the folder " + previous_.string());
}

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes buffered bytes, so the check below also catches a write that fails only then.
  out.close();
  if (!out) Fail("cannot write " + path);
}

void Require(bool holds, const char* property) {
  if (!holds) Fail(std::string("property does not hold: ") + property);
}

}  // namespace fuzz
