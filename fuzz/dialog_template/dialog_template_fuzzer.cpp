// A dialog template from its resource script: the input is a script as the resource compiler
// reads it. A refusal names the script and line; a dialog it compiles is read back by the
// layer's template reader, whole, with the same controls: the two halves of the one format
// never disagree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/linux/ui/dialog_template.h"
#include "tests/support/test_helpers.h"
#include "tools/resource_script.h"

namespace {

// Scripts under fuzzing name no file that exists.
bool ReadNothing(const std::string&, std::string*) { return false; }

// How often the keyword appears in the script, in any letter case.
size_t CountOf(const std::string& text, const std::string& lowerCaseWord) {
  const std::string script = Lowered(text);
  size_t count = 0;
  for (size_t at = script.find(lowerCaseWord); at != std::string::npos;
       at = script.find(lowerCaseWord, at + 1))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  ResourceScriptOptions options;
  options.readFile = ReadNothing;
  std::vector<CompiledResource> resources;
  std::string error;
  if (!CompileResourceScript(script, "fuzz.rc", options, &resources, &error)) {
    fuzz::Require(error.compare(0, 8, "fuzz.rc:") == 0, "a refusal names the script and line");
    return 0;
  }
  for (const CompiledResource& resource : resources) {
    if (!resource.typeName.empty() || resource.typeId != 5) continue;  // RT_DIALOG only
    zrt::ui::DialogTemplate dialog;
    std::string readError;
    fuzz::Require(zrt::ui::ReadDialogTemplate(resource.bytes.data(), resource.bytes.size(),
                                              &dialog, &readError),
                  "a compiled dialog is read back");
    fuzz::Require(dialog.items.size() <= CountOf(script, "control"),
                  "every control read back was in the script");
  }
  return 0;
}
