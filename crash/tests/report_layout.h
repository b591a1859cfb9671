// The crash report's lines as regular expressions of whole lines (std::regex, ECMAScript),
// for the checks of the report on both systems: one layout, byte for byte.
#pragma once

#include <string>

namespace report_layout {

inline const std::string kAsterisks(48, '*');
inline const char kDate[] = R"(\*\*  Date:             \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";
// ctime's 24 characters and its line feed, then the closing "**".
inline const char kExecutableTime[] =
    R"(\*\*  Executable Time:  \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\n\*\*)";
inline const char kThread[] = R"(Error occured in thread: 0x([0-9A-F]{8}) \((\d+)\))";
inline const char kExceptionAt[] = R"(Exception at:         0x([0-9A-F]{8}))";
inline const char kIntegerRegisters[] =
    R"(Integer Registers:    EDI=[0-9A-F]{8}    ESI=[0-9A-F]{8}    EAX=[0-9A-F]{8}    )"
    R"(EBX   =[0-9A-F]{8}    ECX  =[0-9A-F]{8}   EDX  =[0-9A-F]{8})";
// EBP, EIP and ESP are captured.
inline const char kControlRegisters[] =
    R"(Control Registers:    EBP=([0-9A-F]{8})    EIP=([0-9A-F]{8})    ESP=([0-9A-F]{8})    )"
    R"(EFlags=[0-9A-F]{8}    SegCS=[0-9A-F]{8}   SegSS=[0-9A-F]{8})";
// A count through FormatWithCommas, right-aligned in 15 columns.
inline const std::string kMemoryNumber = "( {0,14}[0-9][0-9,]*)";
inline const std::string kMemoryLoad = "Load          = " + kMemoryNumber +
                                       "  Total Physical    = " + kMemoryNumber +
                                       "  Available Physical = " + kMemoryNumber;
inline const std::string kMemoryVirtual =
    "Total Virtual = " + kMemoryNumber + "  Available Virtual = " + kMemoryNumber;
// The path, the size and the base address are captured.
inline const char kModule[] =
    R"(Module: (.{48,})  Size: ( *[0-9][0-9,]*)   Base Adress: 0x([0-9A-F]{8}))";
inline const char kManualFrame[] = R"(Address: 0x([0-9A-F]{8}))";
// The program counter, the return address, the frame and the stack pointer are captured.
inline const char kImageHelpFrame[] =
    R"(Address: 0x([0-9A-F]{8})   Return : 0x([0-9A-F]{8})   Frame : 0x([0-9A-F]{8}))"
    R"(   Stack : 0x([0-9A-F]{8}))";

inline const char kDescriptionHeading[] = "-- DESCRIPTION --";
inline const char kExceptionHeading[] = "-- EXCEPTION --";
inline const char kMemoryHeading[] = "-- MEMORY STATUS --";
inline const char kModulesHeading[] = "-- MODULES LIST --";
inline const char kWalkManual[] = "-- STACK WALK MANUAL--";
inline const char kWalkImageHelp[] = "-- STACK WALK 32--";

}  // namespace report_layout
