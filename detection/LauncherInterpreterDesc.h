// LauncherInterpreterDesc.h: the plug-in descriptor that the launcher hands to the detection
// library; it makes the LauncherInterpreter when the library first asks for it.
#pragma once

#include "HwSurvey.h"

class LauncherInterpreter;

class LauncherInterpreterDesc : public Detection::InterpreterDesc {
 public:
  LauncherInterpreterDesc() = default;
  ~LauncherInterpreterDesc() override;

  LauncherInterpreterDesc(const LauncherInterpreterDesc&) = delete;
  LauncherInterpreterDesc& operator=(const LauncherInterpreterDesc&) = delete;

  Detection::Interpreter* GetInterpreter() override;
  void Attach(Detection::DetectionApplication* application) override;
  void Detach() override;
  const char* GetName() override;
  Detection::InterfaceVersion GetVersion() override;
  int GetInterpreterCount() override;

  // The interpreter made so far, null before the library asked for it.
  LauncherInterpreter* Interpreter() const { return interpreter_; }

 private:
  LauncherInterpreter* interpreter_ = nullptr;  // owned
};
