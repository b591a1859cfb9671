// The localisers' check of a TEXT resource file, and its promise to the lookup: a key the check
// finds no error with, in a file that defines it, is formatted by LookupText with the arguments
// the launcher passes, rather than coming back as its key, quickly and within bounds.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "text/message_keys.h"
#include "text/text.h"
#include "text/text_file_check.h"
#include "text/text_lines.h"

namespace {

// The lookup with an argument of each kind the key takes; a text that passes the check must
// also format quickly and within the result's 1023 characters.
void LookUpAsTheLauncherDoes(const MessageKey& entry) {
  std::string result;
  if (entry.arguments.count == 0) {
    result = LookupText(entry.key);
  } else {
    switch (entry.arguments.types[0]) {
      case ArgType::Text: result = LookupText(entry.key, "RADEON 9800 PRO"); break;
      case ArgType::Integer: result = LookupText(entry.key, 2800); break;
      case ArgType::Real: result = LookupText(entry.key, 8.1); break;
    }
  }
  fuzz::Require(result.size() < kTextBufferSize, "a lookup gives at most 1023 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::vector<TextFileProblem> problems = CheckTextFile(text, size);
  std::set<std::string> keysWithErrors;
  for (const TextFileProblem& problem : problems) {
    fuzz::Require(problem.line >= 1, "problem lines count from 1");
    fuzz::Require(!problem.message.empty(), "every problem says what is wrong");
    if (problem.error) keysWithErrors.insert(problem.key);
  }
  g_textTable.Clear();
  ParseTextData(g_textTable, text, size);
  for (const MessageKey& entry : kMessageKeys) {
    if (keysWithErrors.count(entry.key) || !g_textTable.Find(entry.key)) continue;
    const MessageArguments& arguments = entry.arguments;
    fuzz::Require(text_detail::FindFormat(entry.key, arguments.types, arguments.count).has_value(),
                  "a text the check passes is used by the lookup");
    LookUpAsTheLauncherDoes(entry);
  }
  return 0;
}
