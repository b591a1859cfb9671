// AdapterFormat.h: one display format in which the HAL adapter can run the game, with the
// formats it accepts, as the hardware configuration file lists them.
#pragma once

#include <string>
#include <vector>

struct AdapterFormat {
  std::string name;                         // FormatName of the adapter format
  std::vector<std::string> textureFormats;  // each list in the order of testing
  std::vector<std::string> renderTargets;
  std::vector<std::string> bufferDepths;
};
