// HardwareConfig.h: the layout of "Hardware.ini", the hardware configuration file that the
// launcher leaves for the game, and the helpers that compose and judge it. The file itself is
// written by the requirements interpreter's WriteHardwareConfig (WriteHardwareConfig.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hwconfig/ConfigDocument.h"
#include "hwconfig/ConfigText.h"

// The items joined with ", " (nothing before the first or after the last; an empty list gives
// an empty value): a name-list value.
std::string JoinList(const std::vector<std::string>& items);

// One 32-bit integer formatted with a printf format for one int ("%d").
std::string IntToText(int value, const char* format);

// The twenty [CAPS] keys, and the three keys of a format's section, in writing order.
extern const char* const kCapsKeys[20];
extern const char* const kFormatKeys[3];

struct CapsValues;  // the interpreter's (detection/LauncherInterpreter.h)

// The capability values in the order of kCapsKeys.
std::array<int, 20> CapsInWritingOrder(const CapsValues& caps);

// The largest "Hardware.ini" that is read: a bigger one is not the launcher's and is rebuilt.
constexpr size_t kMaxHardwareConfigBytes = 64u << 20;

// "Hardware.ini" as it stands (empty when missing, unreadable or too large).
ConfigDocument ReadHardwareConfig(const char* path);

// True when the file holds every section and key a rebuild writes ([CONFIG] Version, [VIDEO]
// Description, Resolutions and AdapterFormats, the three keys of each listed format's section,
// the twenty [CAPS] keys) and its last line is whole: a file cut short anywhere is not.
bool IsWholeHardwareConfig(const ConfigDocument& file);
