/*
 * Gives the detection library a single LauncherInterpreter, made on the first request, handed out
 * again on later ones and deleted with the descriptor.
 */
#include "detection/LauncherInterpreterDesc.h"

#include <new>

#include "detection/LauncherInterpreter.h"

LauncherInterpreterDesc::~LauncherInterpreterDesc() { delete interpreter_; }

Detection::Interpreter* LauncherInterpreterDesc::GetInterpreter() {
  // Without memory for the object this yields null rather than an exception, and the next call
  // tries again.
  if (!interpreter_) interpreter_ = new (std::nothrow) LauncherInterpreter();
  return interpreter_;
}

void LauncherInterpreterDesc::Attach(Detection::DetectionApplication*) {}

void LauncherInterpreterDesc::Detach() {}

const char* LauncherInterpreterDesc::GetName() { return "Launcher Interpreter Desc"; }

Detection::InterfaceVersion LauncherInterpreterDesc::GetVersion() {
  return Detection::InterfaceVersion(Detection::kInterfaceVersion);
}

int LauncherInterpreterDesc::GetInterpreterCount() { return 1; }
