// The processor class of a list of instruction-set flags, shared by the surveys of both
// systems (README.md, "Processor classes").
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "peers/hwsurvey/MachineSurvey.h"

namespace {

// A processor class is the highest level whose instruction-set flag the processor reports.
struct ClassLevel {
  int processorClass;
  const char* flag;
};
const ClassLevel kClassLevels[] = {
    {2, "fpu"},   {3, "tsc"},     {4, "mmx"},   {5, "cmov"},  {6, "3dnow"},
    {7, "mmxext"}, {8, "fxsr"},   {9, "sse"},   {10, "sse2"}, {11, "pni"},
    {12, "ssse3"}, {13, "sse4_1"}, {14, "avx"}, {15, "avx2"},
};

}  // namespace

int ProcessorClass(const std::string& flags) {
  std::istringstream words(flags);
  std::vector<std::string> present;
  for (std::string word; words >> word;) present.push_back(word);
  int processorClass = 1;  // an x86 processor without any of the flags: an 80386
  for (const ClassLevel& level : kClassLevels) {
    if (std::find(present.begin(), present.end(), level.flag) != present.end()) {
      processorClass = std::max(processorClass, level.processorClass);
    }
  }
  return processorClass;
}
