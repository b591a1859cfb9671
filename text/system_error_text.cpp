#include "text/system_error_text.h"

std::string SystemErrorText(DWORD code) {
  char buffer[512] = "Unknown Error";
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     GetSystemDefaultLangID(), buffer, 511, nullptr);
  // A failed call may have written into the buffer: only a text it reports counts.
  if (length == 0 || length > 510) return "Unknown Error";
  return std::string(buffer, length);
}
