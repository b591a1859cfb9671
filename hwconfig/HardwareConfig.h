// HardwareConfig.h: the writing helpers of "Hardware.ini", the hardware configuration file
// that the launcher leaves for the game. The file itself is written by the requirements
// interpreter's WriteHardwareConfig (WriteHardwareConfig.cpp), through the profile functions.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

// Writes the items joined with ", " (nothing before the first or after the last; an empty
// list gives an empty value) under section and key of the file; the profile write's result.
BOOL JoinList(const char* section, const char* key, const std::vector<std::string>& items,
              const char* fileName);

// One 32-bit integer formatted with a printf format for one int ("%d").
std::string IntToText(int value, const char* format);
