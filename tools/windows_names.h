// The names that <windows.h> gives a resource script: window, dialog and control styles and
// the dialog command ids, with the values Microsoft documents for them.
#pragma once

#include <cstdint>
#include <string>

// False when the name is not one of them.
bool LookUpWindowsName(const std::string& name, uint32_t* value);
