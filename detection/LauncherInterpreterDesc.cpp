/*
 * Hands the detection library one LauncherInterpreter, built by the first GetInterpreter call,
 * returned again by later calls and deleted with the descriptor.
 */
#include "detection/LauncherInterpreterDesc.h"

#include <new>

#include "detection/LauncherInterpreter.h"

LauncherInterpreterDesc::~LauncherInterpreterDesc() { delete m_interpreter; }

Detection::Interpreter* LauncherInterpreterDesc::GetInterpreter() {
  // A failed allocation leaves the member null, so a later call tries again.
  if (!m_interpreter) m_interpreter = new (std::nothrow) LauncherInterpreter();
  return m_interpreter;
}

void LauncherInterpreterDesc::Attach(Detection::DetectionApplication*) {}

void LauncherInterpreterDesc::Detach() {}

const char* LauncherInterpreterDesc::GetName() { return "Launcher Interpreter Desc"; }

Detection::InterfaceVersion LauncherInterpreterDesc::GetVersion() {
  return Detection::InterfaceVersion(Detection::kInterfaceVersion);
}

int LauncherInterpreterDesc::GetInterpreterCount() { return 1; }
