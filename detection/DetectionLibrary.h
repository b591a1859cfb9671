// DetectionLibrary.h: the binding of the hardware detection library HwSurvey.dll. It loads the
// library, creates its application, runs the detection with the launcher's interpreter, writes
// "Detection.db" and releases everything when destroyed. There is one per process.
#pragma once

#include <memory>
#include <string>

#include "HwSurvey.h"
#include "detection/LauncherInterpreterDesc.h"
#include "win32.h"

class DetectionLibrary {
 public:
  // Becomes the process's detection library (Current) until it is destroyed.
  DetectionLibrary();
  virtual ~DetectionLibrary();

  DetectionLibrary(const DetectionLibrary&) = delete;
  DetectionLibrary& operator=(const DetectionLibrary&) = delete;

  // Loads "HwSurvey.dll", finds both exports and creates the application. False when any of
  // that fails, also when the library made no application.
  bool Load();
  // Runs the detection; true when the game may be launched.
  bool RunDetection();

  static DetectionLibrary* Current();

  // The interpreter started judging: the game may be launched unless the player declines.
  void InterpretationStarted();
  void SetLaunchPermission(bool permitted) { launchPermission_ = permitted; }
  bool LaunchPermission() const { return launchPermission_; }

 private:
  void Detect();
  // Asks whether to launch anyway after a failed run; false when the player says No.
  bool AskLaunchAnyway(const std::string& failure);
  void WriteDetectionDb();
  LauncherInterpreter* Interpreter() const { return descriptor_->Interpreter(); }

  HMODULE module_ = nullptr;
  Detection::DetectionApplication* application_ = nullptr;
  ReleaseApplicationProc releaseApplication_ = nullptr;
  std::unique_ptr<LauncherInterpreterDesc> descriptor_;
  bool launchPermission_ = false;
  bool interpretationStarted_ = false;
};
