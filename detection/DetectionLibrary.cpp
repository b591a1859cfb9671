#include "detection/DetectionLibrary.h"

#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "detection/LauncherInterpreter.h"
#include "framework.h"
#include "text/text.h"

namespace {

DetectionLibrary* g_detectionLibrary = nullptr;

const char kLibraryName[] = "HwSurvey.dll";
const char kLogFileName[] = "Detection.log";
const char kResultFileName[] = "Detection.db";

// A text file opened for writing, truncated, closed on destruction. Line feeds are written as
// CR LF, as a text-mode file does; a line that already ends in CR LF (the problem lines) is
// written as it is rather than with a doubled CR.
class TextFileWriter {
 public:
  explicit TextFileWriter(const char* fileName)
      : file_(CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TextFileWriter() {
    if (IsOpen()) CloseHandle(file_);
  }
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE && file_ != nullptr; }

  // The dump runs to tens of thousands of lines, a megabyte and more: it is translated into a
  // block at a time and written from there, rather than copied whole.
  void Write(std::string_view text) {
    std::vector<char> block(65536);
    size_t used = 0;
    auto flush = [&] {
      DWORD written = 0;
      if (used > 0) WriteFile(file_, block.data(), static_cast<DWORD>(used), &written, nullptr);
      used = 0;
    };
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* line = begin; line < end;) {
      const void* found = std::memchr(line, '\n', static_cast<size_t>(end - line));
      const char* feed = found ? static_cast<const char*>(found) : end;
      const size_t length = static_cast<size_t>(feed - line);
      // The line and its CR LF go into the block whole; a longer line widens it.
      if (used + length + 2 > block.size()) flush();
      if (length + 2 > block.size()) block.resize(length + 2);
      std::memcpy(block.data() + used, line, length);
      used += length;
      if (feed == end) break;
      if (feed == begin || feed[-1] != '\r') block[used++] = '\r';
      block[used++] = '\n';
      line = feed + 1;
    }
    flush();
  }

 private:
  HANDLE file_;
};

// An export of the library as the function type it has.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

DetectionLibrary::DetectionLibrary() : descriptor_(new LauncherInterpreterDesc) {
  g_detectionLibrary = this;
}

DetectionLibrary::~DetectionLibrary() {
  if (releaseApplication_) releaseApplication_(&application_);
  if (module_) FreeLibrary(module_);
  descriptor_.reset();  // deletes the interpreter, after the library is gone
  if (g_detectionLibrary == this) g_detectionLibrary = nullptr;
}

DetectionLibrary* DetectionLibrary::Current() { return g_detectionLibrary; }

void DetectionLibrary::InterpretationStarted() {
  interpretationStarted_ = true;
  launchPermission_ = true;
}

bool DetectionLibrary::Load() {
  module_ = LoadLibraryA(kLibraryName);
  if (!module_) return false;
  const auto create = ExportOf<CreateApplicationProc>(module_, "CreateApplication");
  if (!create) return false;
  releaseApplication_ = ExportOf<ReleaseApplicationProc>(module_, "ReleaseApplication");
  if (!releaseApplication_) return false;
  try {
    create(&application_);
  } catch (...) {
    application_ = nullptr;
  }
  // A library that made no application cannot run: treated like one that failed to load.
  return application_ != nullptr;
}

bool DetectionLibrary::RunDetection() {
  if (!application_) return false;
  try {
    Detect();
  } catch (const Detection::DetectionFailedException& failure) {
    return AskLaunchAnyway(failure.description.c_str());
  } catch (const Detection::ResultNotFoundException& missing) {
    // A key missing outside the checks (the adapter's identity): the results cannot be
    // judged, and "Hardware.ini" is left as it was rather than rebuilt from them.
    return AskLaunchAnyway(LookupText("STR_DETECT_KEY_MISSING", missing.key.c_str()));
  } catch (const std::exception& error) {
    return AskLaunchAnyway(error.what());
  } catch (...) {
    return AskLaunchAnyway("");
  }
  return launchPermission_;
}

void DetectionLibrary::Detect() {
  application_->SetLogFile(kLogFileName);
  application_->Prepare();
  application_->AddInterpreter(descriptor_.get());
  application_->Run();
  WriteDetectionDb();
}

void DetectionLibrary::WriteDetectionDb() {
  TextFileWriter file(kResultFileName);
  if (!file.IsOpen()) return;
  const Detection::String dump = application_->DumpResults();
  file.Write(dump.c_str());
  const LauncherInterpreter* interpreter = Interpreter();
  if (interpreter && !interpreter->UserErrors().empty()) {
    file.Write("\n--------- BEGIN User Errors : -----------\n");
    file.Write(interpreter->UserErrors());
    file.Write("\n--------- END User Errors : -----------\n");
  }
}

bool DetectionLibrary::AskLaunchAnyway(const std::string& failure) {
  const std::string text = std::string(LookupText("STR_DETECT_ERROR", failure.c_str())) + "\n" +
                           std::string(LookupText("STR_ASK_LAUNCH_GAME_ANYWAY"));
  if (AfxMessageBox(text.c_str(), MB_YESNO) == IDNO) return false;
  // The player chose to launch anyway; a decline made earlier in the dialog still stands.
  if (!interpretationStarted_) launchPermission_ = true;
  return launchPermission_;
}
