#include "app/NamedMutex.h"

NamedMutex::NamedMutex(LPCSTR name)
    : alreadyExisted_(false), handle_(nullptr), creationError_(ERROR_SUCCESS) {
  handle_ = CreateMutexA(nullptr, TRUE, name);
  if (handle_ == INVALID_HANDLE_VALUE) handle_ = nullptr;
  if (handle_ != nullptr)
    alreadyExisted_ = GetLastError() == ERROR_ALREADY_EXISTS;
  else  // a failure must never read as success, whatever the last error says
    creationError_ = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_HANDLE;
}

NamedMutex::~NamedMutex() { Close(); }

void NamedMutex::Close() {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}
