// The sharing rules of files (files.cpp) for the calls that remove or replace names.
#pragma once

#include <string>

namespace zrt {

// Holds the gates of the files one or two names stand for while the names are removed or
// replaced, so that no open can slip in between the check and the change. Refused() is true
// when an open of either file does not share deletion, which forbids the change on Windows.
// The gates are taken in the order of the files' identities, so two changes of the same pair of
// names cannot wait for each other; two names of one file take its gate once.
class NameChange {
 public:
  explicit NameChange(const std::string& posixPath, const std::string& otherPosixPath = "");
  ~NameChange();
  NameChange(const NameChange&) = delete;
  NameChange& operator=(const NameChange&) = delete;

  bool Refused() const { return refused_; }

 private:
  int fds_[2];
  bool held_[2];
  bool refused_;
};

}  // namespace zrt
