/*
 * Turns the detection results into problem lines, a launch decision and "Hardware.ini". Interpret
 * drives the work: it picks the adapter whose identity is kept, finds the HAL adapter that
 * GetHalInt reads from, runs the checks, then shows the dialog and writes the file. The steps pass
 * their results on through members, so their order matters: the adapter count read first bounds
 * the HAL search, and the dialog comes after the last problem is added to userErrors_.
 */
#include "detection/LauncherInterpreter.h"

#include <cstdio>
#include <cstring>

#include "detection/D3D9Constants.h"
#include "detection/DetectionLibrary.h"
#include "detection/FixedText.h"
#include "detection/PciVendors.h"
#include "hwconfig/HardwareConfig.h"
#include "text/text.h"

namespace {

const char kHardwareConfigName[] = "Hardware.ini";
const int kMaxAdaptersExamined = 4;

bool IsSupportedVendor(uint32_t vendor) {
  return vendor == kVendorNvidia || vendor == kVendorAti || vendor == kVendorMatrox;
}

}  // namespace

LauncherInterpreter::LauncherInterpreter() : LauncherInterpreter(GetCommandLineA()) {}

LauncherInterpreter::LauncherInterpreter(const char* commandLine)
    : commandLine_(commandLine ? commandLine : "") {
  char folder[MAX_PATH] = {};
  // The result is 0 on failure and the needed size when the folder does not fit, so the test below
  // catches both.
  const DWORD length = GetCurrentDirectoryA(MAX_PATH - 1, folder);
  const int written = std::snprintf(hardwareConfigPath_, sizeof hardwareConfigPath_, "%s\\%s",
                                    folder, kHardwareConfigName);
  // A folder whose path does not fit would give a cut, wrong path: the bare name is resolved
  // against the same current directory instead.
  if (length == 0 || length >= MAX_PATH - 1 || written < 0 ||
      written >= static_cast<int>(sizeof hardwareConfigPath_)) {
    std::snprintf(hardwareConfigPath_, sizeof hardwareConfigPath_, "%s", kHardwareConfigName);
  }
  // Must come before the read below: with the file gone, a stored "DontDisplayErrors" no longer
  // silences the dialog. The option matches anywhere in the command line.
  if (commandLine_.find("-safe") != std::string::npos) DeleteFileA(hardwareConfigPath_);
  dontDisplayErrors_ =
      IsWholeHardwareConfig(ReadHardwareConfig(hardwareConfigPath_)) &&
      GetPrivateProfileIntA("CONFIG", "DontDisplayErrors", 0, hardwareConfigPath_) != 0;
}

LauncherInterpreter::~LauncherInterpreter() = default;

Detection::InterfaceVersion LauncherInterpreter::GetVersion() {
  return Detection::InterfaceVersion(Detection::kInterfaceVersion);
}

const char* LauncherInterpreter::GetName() { return "Launcher Interpreter"; }

int LauncherInterpreter::GetPriority() { return 0; }

void LauncherInterpreter::Interpret(Detection::DetectionResults& results) {
  // Grants launch permission, so it has to precede ShowUserErrors, which withdraws it when the
  // player cancels.
  if (DetectionLibrary* library = DetectionLibrary::Current()) library->InterpretationStarted();
  ChooseAdapter(results);
  FindHalAdapter(results);
  RunChecks(results);
  if (commandLine_.find("-fail") != std::string::npos) userErrors_ += "FAILURE MODE\r\n";
  ShowUserErrors();
  WriteHardwareConfig();
}

// Takes the first supported vendor among at most four adapters, otherwise adapter 0: vendors
// 0x8086 and 0x1002 give adapter 1. A key missing here is not caught as in RunChecks, so it ends
// Interpret before the dialog and the file.
void LauncherInterpreter::ChooseAdapter(Detection::DetectionResults& results) {
  adapterCount_ = static_cast<uint32_t>(results.GetInt("directx/numd3dadapters", 0));
  int chosen = -1;
  for (uint32_t i = 0; i < kMaxAdaptersExamined && i < adapterCount_; ++i) {
    const uint32_t vendor = static_cast<uint32_t>(results.GetInt(AdapterKey(i, "vendorid"), 0));
    if (IsSupportedVendor(vendor)) {
      chosen = static_cast<int>(i);
      vendorId_ = vendor;
      break;
    }
  }
  if (chosen < 0) {
    chosen = 0;
    vendorId_ = static_cast<uint32_t>(results.GetInt(AdapterKey(0, "vendorid"), 0));
  }
  deviceId_ = static_cast<uint32_t>(results.GetInt(AdapterKey(chosen, "deviceid"), 0));
  adapterDescription_ = results.GetString(AdapterKey(chosen, "description"), 0).c_str();
  const int revision = results.GetInt(AdapterKey(chosen, "revision"), 0);
  const int subsystem = results.GetInt(AdapterKey(chosen, "subsysid"), 0);
  // A zero vendor is possible only after the fallback, so the adapter 0 named in the message is
  // the one chosen.
  if (deviceId_ == 0 && revision == 0 && subsystem == 0 && vendorId_ == 0) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEOCARD_EMULATION",
                             results.GetString(AdapterKey(0, "description"), 0).c_str()));
  }
}

// Searches independently of ChooseAdapter, so the two may settle on different adapters. When none
// is found, halAdapter_ keeps its 0 and the checks still run, against adapter 0.
void LauncherInterpreter::FindHalAdapter(Detection::DetectionResults& results) {
  for (uint32_t i = 0; i < kMaxAdaptersExamined && i < adapterCount_; ++i) {
    const char* key = AdapterKey(i, "caps/devicetype");
    if (results.GetCount(key) > 0 &&
        static_cast<uint32_t>(results.GetInt(key, 0)) == D3DDEVTYPE_HAL) {
      halAdapter_ = static_cast<int>(i);
      return;
    }
  }
  AppendProblem(LookupText("STR_NO_HAL_DETECTED"));
}

void LauncherInterpreter::RunChecks(Detection::DetectionResults& results) {
  using Check = void (LauncherInterpreter::*)(Detection::DetectionResults&);
  const Check checks[] = {&LauncherInterpreter::CheckSystem, &LauncherInterpreter::CheckVideoCard,
                          &LauncherInterpreter::CheckCaps, &LauncherInterpreter::CheckDeviceFormats,
                          &LauncherInterpreter::CheckDisplayModes};
  for (Check check : checks) {
    // Caught inside the loop so that a missing key ends only its own check; lines it had already
    // added stay, and the next check runs.
    try {
      (this->*check)(results);
    } catch (const Detection::ResultNotFoundException& missing) {
      AppendProblem(LookupText("STR_DETECT_KEY_MISSING", missing.key.c_str()));
    }
  }
}

// Every call overwrites the same key_ buffer, so a returned key must be used before the next one
// is built. Adapter 1 with "vendorid" gives "directx/d3dadapter/1/vendorid".
const char* LauncherInterpreter::AdapterKey(int adapter, const char* item) {
  // "directx/d3dadapter/%d/%s"
  FixedText(key_, sizeof key_) << "directx/d3dadapter/" << adapter << "/" << item;
  return key_;
}

uint32_t LauncherInterpreter::GetHalInt(Detection::DetectionResults& results, const char* item) {
  return static_cast<uint32_t>(results.GetInt(HalKey(item), 0));
}

void LauncherInterpreter::AppendProblem(const std::string& text) {
  userErrors_ += text;
  userErrors_ += "\r\n";
}
