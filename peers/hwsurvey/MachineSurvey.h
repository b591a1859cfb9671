// MachineSurvey.h: live measurement of this machine: processor, operating system, physical
// memory and the display adapters. MachineSurvey.cpp measures a Linux machine, which has no
// Direct3D: its adapters come with their PCI identity only, without device type, capabilities,
// display modes or format answers, and DirectX is reported as not installed.
// MachineSurveyWin32.cpp measures a Windows machine through the system and Direct3D 9. The
// numbering of processor classes and systems is documented in README.md.
#pragma once

#include "peers/hwsurvey/ResultSet.h"

void SurveyMachine(ResultSet& results);

// The processor class of a list of instruction-set flags named as in the "flags" line of
// Linux's /proc/cpuinfo (README.md, "Processor classes").
int ProcessorClass(const std::string& flags);
