// textcheck FILE...
// Checks TEXT resource files of the launcher's resource library as the launcher will read
// them: malformed lines, missing keys, texts whose conversions do not take the arguments
// their key is looked up with or ask for a width or precision no text can show. Prints
// "FILE:LINE: error|warning: KEY: message" for each problem. Exit status 0 only when no file
// has an error; 1 when one has; 2 for bad usage or an unreadable file.
#include <cstdio>
#include <string>

#include "text/text_file_check.h"
#include "tools/whole_file.h"

namespace {

// Returns 0 when the file passes, 1 when it has errors, 2 when it cannot be read.
int CheckFile(const char* path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", path);
    return 2;
  }
  int status = 0;
  for (const TextFileProblem& problem : CheckTextFile(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "%s:%zu: %s: %s%s%s\n", path, problem.line,
                 problem.error ? "error" : "warning", problem.key.c_str(),
                 problem.key.empty() ? "" : ": ", problem.message.c_str());
    if (problem.error) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textcheck FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const int result = CheckFile(argv[i]);
    if (result > status) status = result;
  }
  return status;
}
