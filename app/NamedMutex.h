// NamedMutex: a mutex of a name shared between processes, created with initial ownership, and
// whether that name already existed. The launcher uses it to hold "ZRT_Launcher" for its whole
// run and to probe "ZRT_Game".
#pragma once

#include "win32.h"

class NamedMutex {
 public:
  explicit NamedMutex(LPCSTR name);
  virtual ~NamedMutex();  // closes the handle
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // True when a mutex of this name existed before; false also when creation failed.
  bool AlreadyExisted() const { return alreadyExisted_; }
  // False when the mutex could not be created: nothing is then known about the name, and it
  // must not be taken as free. CreationError tells why.
  bool Created() const { return creationError_ == ERROR_SUCCESS; }
  DWORD CreationError() const { return creationError_; }
  // Closes the handle now (the name then lives only as long as others hold it).
  void Close();

 private:
  bool alreadyExisted_;
  HANDLE handle_;        // null when creation failed (or after Close)
  DWORD creationError_;  // why creation failed; ERROR_SUCCESS when it did not
};
