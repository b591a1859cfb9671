// CurrentFolder.h: the game's current folder, spelled as the platform's own tools spell it.
#pragma once

#include <string>

// The current folder: a POSIX path on Linux ("/home/zrt/game"), a drive path on Windows
// ("C:\Games\Zerith"); empty when it cannot be had.
std::string CurrentFolder();
