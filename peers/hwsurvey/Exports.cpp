// The library's exports: the two entry points, and a diagnostic count of the strings that
// callers still hold.
#include <memory>

#include "HwSurvey.h"
#include "peers/hwsurvey/LibraryAllocator.h"
#include "peers/hwsurvey/SurveyApplication.h"

extern "C" HWSURVEY_API int CreateApplication(Detection::DetectionApplication** application) {
  if (!application) return 0;
  try {
    *application = new SurveyApplication(TheLibraryAllocator());
  } catch (...) {
    *application = nullptr;  // nothing may leave a C entry point
  }
  return *application != nullptr;
}

// The application goes whatever its faults: a fault injected into the release itself (a test's
// results file asks for it) leaves this entry point after the pointer is cleared.
extern "C" HWSURVEY_API void ReleaseApplication(Detection::DetectionApplication** application) {
  if (!application || !*application) return;
  std::unique_ptr<SurveyApplication> released(static_cast<SurveyApplication*>(*application));
  *application = nullptr;
  released->InjectFaults("ReleaseApplication");
}

extern "C" HWSURVEY_API long HwSurveyOutstandingStrings() {
  return TheLibraryAllocator().Outstanding();
}
