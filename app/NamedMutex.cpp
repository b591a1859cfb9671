#include "NamedMutex.h"

NamedMutex::NamedMutex(LPCSTR name) : alreadyExisted_(false), handle_(nullptr) {
  handle_ = CreateMutexA(nullptr, TRUE, name);
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
    alreadyExisted_ = GetLastError() == ERROR_ALREADY_EXISTS;
}

NamedMutex::~NamedMutex() { Close(); }

void NamedMutex::Close() {
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = nullptr;
}
