// A test's environment variable for one scope: set on construction, put back as it was (or
// removed) at the end.
#pragma once

#include <stdlib.h>

#include <string>

namespace zrt_test {

// Sets an environment variable for the scope, and puts it back as it was when the scope ends.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* saved = getenv(name);
    hadValue_ = saved != nullptr;
    if (saved) saved_ = saved;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (hadValue_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool hadValue_;
  std::string saved_;
};

}  // namespace zrt_test
