// The launcher's reader of "Hardware.ini" on a fuzzed file: judging it whole never fails, and
// setting the don't-display choice gives the text that the profile write gives, in which the
// choice then reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "hwconfig/ConfigDocument.h"
#include "hwconfig/HardwareConfig.h"
#include "tests/support/test_helpers.h"
#include "win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::PrivateFolder folder("hardware_config");
  static const std::string file = folder.File("Hardware.ini");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ConfigDocument document(text);
  IsWholeHardwareConfig(document);

  // A zero byte ends a name for the platform's functions, not for the reader: such files are
  // judged, not compared.
  if (text.find('\0') != std::string::npos) return 0;
  for (const char* value : {"0", "1"}) {
    const std::string set = document.WithValue("CONFIG", "DontDisplayErrors", value);
    fuzz::Require(ConfigDocument(set).Find("CONFIG", "DontDisplayErrors").value_or("") == value,
                  "a choice set reads back");
    fuzz::WriteWholeFile(file, data, size);
    fuzz::Require(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", value, file.c_str()),
                  "the profile write succeeds");
    fuzz::Require(FileBytes(file) == set, "the choice is set as the profile write sets it");
  }
  return 0;
}
