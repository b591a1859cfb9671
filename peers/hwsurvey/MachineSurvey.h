// MachineSurvey.h: live measurement of this Linux machine: processor, operating system,
// physical memory and the display adapters' PCI identity. Linux has no Direct3D, so the
// adapters come without device type, capabilities, display modes or format answers, and
// DirectX is reported as not installed. The numbering of processor classes and systems is
// documented in README.md.
#pragma once

#include "ResultSet.h"

void SurveyMachine(ResultSet& results);

// The processor class of a /proc/cpuinfo "flags" line (README.md, "Processor classes").
int ProcessorClass(const std::string& flags);
