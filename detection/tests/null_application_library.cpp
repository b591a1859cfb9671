// A detection library whose CreateApplication makes no application, for the tests of Load.
#include "HwSurvey.h"

extern "C" HWSURVEY_API int CreateApplication(Detection::DetectionApplication** application) {
  *application = nullptr;
  return 0;
}

extern "C" HWSURVEY_API void ReleaseApplication(Detection::DetectionApplication** application) {
  *application = nullptr;
}
