// SystemErrorText: the system's message text for a Win32 error code.
#pragma once

#include <string>

#include "win32.h"

// The system's text for code, unchanged (with the line end the system puts at its end), in
// the system's default language; "Unknown Error" when the system has none. At most 510
// characters.
std::string SystemErrorText(DWORD code);
