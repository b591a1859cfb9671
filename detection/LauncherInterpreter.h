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

  const std::string& UserErrors() const { return m_userErrors; }
  const std::string& AdapterDescription() const { return m_adapterDescription; }
  const std::vector<std::string>& Resolutions() const { return m_resolutions; }
  const std::vector<std::unique_ptr<AdapterFormat>>& AdapterFormats() const {
    return m_adapterFormats;
  }
  const CapsValues& Caps() const { return m_caps; }
  const char* HardwareConfigPath() const { return m_hardwareConfigPath; }
  uint32_t VendorId() const { return m_vendorId; }
  uint32_t DeviceId() const { return m_deviceId; }
  int HalAdapter() const { return m_halAdapter; }
  bool DontDisplayErrors() const { return m_dontDisplayErrors; }

 private:
  // Formats "directx/d3dadapter/%d/%s" into the key buffer and returns it.
  const char* AdapterKey(int adapter, const char* item);
  const char* HalKey(const char* item) { return AdapterKey(m_halAdapter, item); }
  uint32_t GetHalInt(Detection::DetectionResults& results, const char* item);
  // Appends one problem line: the text and "\r\n".
  void AppendProblem(const std::string& text);
  void ApplyVendorRules();
  void AppendDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
  // "Hardware.ini" (hwconfig/): whether the stored file is whole, of this version and of this
  // card, and the text of a rebuild.
  bool StoredConfigIsCurrent(const ConfigDocument& stored) const;
  std::string RebuiltHardwareConfig() const;

  std::string m_adapterDescription;
  std::unordered_set<std::string> m_seenModes;  // the texts of m_resolutions
  std::vector<std::string> m_resolutions;
  std::vector<std::unique_ptr<AdapterFormat>> m_adapterFormats;
  CapsValues m_caps;
  char m_key[MAX_PATH] = {};
  char m_hardwareConfigPath[MAX_PATH] = {};
  uint32_t m_vendorId = 0;
  uint32_t m_deviceId = 0;
  bool m_configWritten = false;
  std::string m_userErrors;
  bool m_dontDisplayErrors = false;
  // Set only when the player ticked the box and pressed Yes in this run's dialog: such a choice
  // is kept when the file is rebuilt, one only read from the old file is not.
  bool m_dontDisplayChosen = false;
  int m_halAdapter = 0;
  uint32_t m_adapterCount = 0;  // "directx/numd3dadapters", as read by ChooseAdapter
  std::string m_commandLine;  // the command line judged for "-fail"
};
