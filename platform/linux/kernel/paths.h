// Conversion between the Windows paths the layer speaks and the paths of the Linux system.
#pragma once

#include <string>

namespace zrt {

// A path given to the layer, '\' or '/' separated, as the system's path ('/' separated).
std::string ToPosixPath(const char* windowsPath);

// A system path as the layer hands it out: '\' separated.
std::string ToWindowsPath(const std::string& posixPath);

// The Win32 error code for an errno value of a failed file or process call.
unsigned long ErrorFromErrno(int error);

}  // namespace zrt
