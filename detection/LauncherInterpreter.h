// LauncherInterpreter.h: the requirements interpreter that the detection library calls back
// with its results. It chooses the Direct3D adapter to judge, runs the five requirement checks,
// collects the problems as UserErrors, lets the player decide in the launch-anyway dialog and
// writes "Hardware.ini" for the game.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include "HwSurvey.h"
#include "detection/AdapterFormat.h"
#include "win32.h"

// The capability values written under [CAPS] of "Hardware.ini", in field order; the bytes hold
// 0 or 1.
struct CapsValues {
  BYTE nonPow2Textures = 0;
  int32_t streamsCount = 0;
  BYTE pureDevice = 0;
  BYTE wFog = 0;
  BYTE zFog = 0;
  BYTE pixelFog = 0;
  BYTE fogRange = 0;
  BYTE vertexFog = 0;
  BYTE zBias = 0;
  BYTE squareOnlyTextures = 0;
  BYTE canStretchRect = 0;
  BYTE alphaPalette = 0;
  int32_t maxVertexShaderConst = 0;
  BYTE fullscreenGamma = 0;
  BYTE shadowScaling = 0;
  BYTE allowDisableVSync = 0;
  BYTE colorDiffusion = 0;
  BYTE invertFogRange = 0;
  BYTE forceVSFog = 0;
  BYTE zEnableFix = 0;
};

class ConfigDocument;

class LauncherInterpreter : public Detection::Interpreter {
 public:
  // Reads the process's command line ("-safe" deletes "Hardware.ini" first) and the player's
  // "DontDisplayErrors" choice from the file in the current directory; the choice of a file
  // that is not whole is not trusted.
  LauncherInterpreter();
  // The same with a given command line, for callers that judge another one.
  explicit LauncherInterpreter(const char* commandLine);
  ~LauncherInterpreter() override;

  LauncherInterpreter(const LauncherInterpreter&) = delete;
  LauncherInterpreter& operator=(const LauncherInterpreter&) = delete;

  Detection::InterfaceVersion GetVersion() override;
  const char* GetName() override;
  int GetPriority() override;
  void Interpret(Detection::DetectionResults& results) override;
  // Writes "Hardware.ini" once per interpreter (defined in hwconfig/).
  virtual void WriteHardwareConfig();

  // The steps of Interpret, in order.
  void ChooseAdapter(Detection::DetectionResults& results);
  void FindHalAdapter(Detection::DetectionResults& results);
  void RunChecks(Detection::DetectionResults& results);
  // The launch-anyway dialog with UserErrors, unless there are none or the player chose so.
  void ShowUserErrors();

  // The five requirement checks. Each appends its problem lines to UserErrors; a missing key
  // ends a check with Detection::ResultNotFoundException.
  void CheckSystem(Detection::DetectionResults& results);
  void CheckVideoCard(Detection::DetectionResults& results);
  void CheckCaps(Detection::DetectionResults& results);
  void CheckDeviceFormats(Detection::DetectionResults& results);
  void CheckAdapterFormat(uint32_t adapterFormat, uint32_t backBufferFormat,
                          Detection::DetectionResults& results);
  void CheckDisplayModes(Detection::DetectionResults& results);

  const std::string& UserErrors() const { return userErrors_; }
  const std::string& AdapterDescription() const { return adapterDescription_; }
  const std::vector<std::string>& Resolutions() const { return resolutions_; }
  const std::vector<std::unique_ptr<AdapterFormat>>& AdapterFormats() const {
    return adapterFormats_;
  }
  const CapsValues& Caps() const { return caps_; }
  const char* HardwareConfigPath() const { return hardwareConfigPath_; }
  uint32_t VendorId() const { return vendorId_; }
  uint32_t DeviceId() const { return deviceId_; }
  int HalAdapter() const { return halAdapter_; }
  bool DontDisplayErrors() const { return dontDisplayErrors_; }

 private:
  // Formats "directx/d3dadapter/%d/%s" into the key buffer and returns it.
  const char* AdapterKey(int adapter, const char* item);
  const char* HalKey(const char* item) { return AdapterKey(halAdapter_, item); }
  uint32_t GetHalInt(Detection::DetectionResults& results, const char* item);
  // Appends one problem line: the text and "\r\n".
  void AppendProblem(const std::string& text);
  void ApplyVendorRules();
  void AppendDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
  // "Hardware.ini" (hwconfig/): whether the stored file is whole, of this version and of this
  // card, and the text of a rebuild.
  bool StoredConfigIsCurrent(const ConfigDocument& stored) const;
  std::string RebuiltHardwareConfig() const;

  std::string adapterDescription_;
  // A mode's three numbers: its "%d,%d,%d" text is the same for the same numbers only, so
  // the modes seen are told apart by their numbers, and a repeated mode's text is never made.
  struct DisplayMode {
    uint32_t width, height, bitsPerPixel;
    bool operator==(const DisplayMode& other) const {
      return width == other.width && height == other.height &&
             bitsPerPixel == other.bitsPerPixel;
    }
  };
  struct DisplayModeHash {
    size_t operator()(const DisplayMode& mode) const {
      return (mode.width * 0x9E3779B1u) ^ (mode.height * 0x85EBCA77u) ^
             (mode.bitsPerPixel * 0xC2B2AE3Du);
    }
  };
  std::unordered_set<DisplayMode, DisplayModeHash> seenModes_;  // those of resolutions_
  std::vector<std::string> resolutions_;
  std::vector<std::unique_ptr<AdapterFormat>> adapterFormats_;
  CapsValues caps_;
  char key_[MAX_PATH] = {};
  char hardwareConfigPath_[MAX_PATH] = {};
  uint32_t vendorId_ = 0;
  uint32_t deviceId_ = 0;
  bool configWritten_ = false;
  std::string userErrors_;
  bool dontDisplayErrors_ = false;
  // Set only when the player ticked the box and pressed Yes in this run's dialog: such a choice
  // is kept when the file is rebuilt, one only read from the old file is not.
  bool dontDisplayChosen_ = false;
  int halAdapter_ = 0;
  uint32_t adapterCount_ = 0;  // "directx/numd3dadapters", as read by ChooseAdapter
  std::string commandLine_;  // the command line judged for "-fail"
};
