// InterpreterFixture.h: what the interpreter's tests share: a machine that meets every
// requirement as a fake result table, short texts for every message key (so that each line
// shows its arguments), and a fresh current directory per test for "Hardware.ini".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "detection/LauncherInterpreter.h"
#include "detection/tests/FakeDetectionResults.h"
#include "text/text.h"
#include "win32.h"

// Stores a short text for every key that the interpreter and the run look up.
inline void StoreTestTexts() {
  const char* const texts[][2] = {
      {"STR_UNSUPPORTED_CPU_TYPE", "cpu type %s"},
      {"STR_UNSUPPORTED_CPU_SPEED", "cpu speed %u"},
      {"STR_UNSUPPORTED_OS", "os %s"},
      {"STR_UNSUPPORTED_MEMORY", "memory %u"},
      {"STR_UNSUPPORTED_DX_NOT_INSTALLED", "dx not installed"},
      {"STR_UNSUPPORTED_DX_VERSION", "dx version %.1f"},
      {"STR_UNSUPPORTED_VIDEOCARD", "video card %s"},
      {"STR_UNSUPPORTED_VIDEOCARD_EMULATION", "emulation %s"},
      {"STR_UNSUPPORTED_VIDEO_FEATURE", "feature %s"},
      {"STR_UNSUPPORTED_PSHADER_VERSION", "pixel shader %d"},
      {"STR_UNSUPPORTED_VSHADER_VERSION", "vertex shader %d"},
      {"STR_UNSUPPORTED_RESOLUTIONS", "no resolution"},
      {"STR_NO_HAL_DETECTED", "no hal"},
      {"STR_DETECT_KEY_MISSING", "missing %s"},
      {"STR_DETECT_ERROR", "detect error %s"},
      {"STR_ASK_LAUNCH_GAME_ANYWAY", "launch anyway?"},
  };
  for (const auto& t : texts) g_textTable.Store(t[0], t[1]);
}

// The key of adapter 'adapter' and an item, as the interpreter builds it.
inline std::string AdapterKey(int adapter, const std::string& item) {
  return "directx/d3dadapter/" + std::to_string(adapter) + "/" + item;
}

// The recorded format queries of one adapter format: usage, resource type and the formats
// asked, as the device format check asks them.
struct FormatQuery {
  int usage, type;
  std::vector<int> formats;
};
inline const std::vector<FormatQuery>& FormatQueries() {
  static const std::vector<FormatQuery> queries = {
      {1, 3, {21, 23}},
      {2, 1, {80, 77, 75, 71}},
      {0, 3, {21, 22, 23, 25, 24, 41, 827611204, 861165636, 894720068}}};
  return queries;
}
inline std::string FormatKey(int adapter, int adapterFormat, int usage, int type, int format) {
  return AdapterKey(adapter, "checkdeviceformat/1/" + std::to_string(adapterFormat) + "/" +
                                 std::to_string(usage) + "/" + std::to_string(type) + "/" +
                                 std::to_string(format));
}
inline std::string DeviceTypeKey(int adapter, int adapterFormat, int backBuffer) {
  return AdapterKey(adapter, "checkdevicetype/1/" + std::to_string(adapterFormat) + "/" +
                                 std::to_string(backBuffer));
}

// Every device type and format answer of one adapter format pair.
inline void AddFormatAnswers(FakeDetectionResults& results, int adapter, int adapterFormat,
                             int backBuffer, bool answer = true) {
  results.Add(DeviceTypeKey(adapter, adapterFormat, backBuffer), answer);
  for (const FormatQuery& q : FormatQueries()) {
    for (int format : q.formats) {
      results.Add(FormatKey(adapter, adapterFormat, q.usage, q.type, format), answer);
    }
  }
}

// One Direct3D adapter with the identity given, a HAL device and capabilities that meet every
// requirement (pure device, both depth-bias bits, fog, gamma, immediate presentation).
inline void AddGoodAdapter(FakeDetectionResults& results, int adapter, unsigned vendor,
                           unsigned device, const char* description) {
  results.Add({
      {AdapterKey(adapter, "vendorid"), vendor},
      {AdapterKey(adapter, "deviceid"), device},
      {AdapterKey(adapter, "revision"), 1},
      {AdapterKey(adapter, "subsysid"), 0x12341002u},
      {AdapterKey(adapter, "description"), description},
      {AdapterKey(adapter, "caps/devicetype"), 1},
      {AdapterKey(adapter, "caps/devcaps"), 0x001BBEF0u},
      {AdapterKey(adapter, "caps/devcaps2"), 0x51},
      {AdapterKey(adapter, "caps/texturecaps"), 0x0001ECC5u},
      {AdapterKey(adapter, "caps/rastercaps"), 0x07310191u},
      {AdapterKey(adapter, "caps/caps2"), 0xE0020000u},
      {AdapterKey(adapter, "caps/maxsimultaneoustextures"), 8},
      {AdapterKey(adapter, "caps/maxstreams"), 16},
      {AdapterKey(adapter, "caps/maxvertexshaderconst"), 256},
      {AdapterKey(adapter, "caps/pixelshaderversion"), 0xFFFF0200u},
      {AdapterKey(adapter, "caps/vertexshaderversion"), 0xFFFE0200u},
      {AdapterKey(adapter, "caps/presentationintervals"), 0x8000000Fu},
  });
  AddFormatAnswers(results, adapter, 23, 23);
  AddFormatAnswers(results, adapter, 22, 21);
  const int modes[][3] = {{640, 480, 16}, {800, 600, 32}, {1024, 768, 32}};
  for (const auto& m : modes) {
    results.Add({{AdapterKey(adapter, "modes/width"), m[0]},
                 {AdapterKey(adapter, "modes/height"), m[1]},
                 {AdapterKey(adapter, "modes/bpp"), m[2]}});
  }
}

// A machine that meets every requirement, with one ATI Radeon 9800 PRO.
inline void AddGoodMachine(FakeDetectionResults& results) {
  results.Add({
      {"system/cpu/id", 10},
      {"system/cpu/modelname", "Pentium 4"},
      {"system/cpu/frequency", 2800},
      {"system/os/id", 2},
      {"system/os/type", 5},
      {"system/os", "Windows XP"},
      {"system/mem/physical", 536346624},
      {"directx/installed", true},
      {"directx/version/major", 9},
      {"directx/version/minor", 0},
      {"directx/numd3dadapters", 1},
  });
  AddGoodAdapter(results, 0, 0x1002, 0x4E48, "RADEON 9800 PRO");
}

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreTestTexts();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the process too: suites of several checkouts may run at once on one machine.
    folder = std::filesystem::temp_directory_path() /
             ("zrt_detection_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
              std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
    results = FakeDetectionResults();
    AddGoodMachine(results);
    interpreter = std::make_unique<LauncherInterpreter>("");
  }
  void TearDown() override {
    EXPECT_EQ(0, results.allocator.outstanding) << "strings not given back to the library";
    SetCurrentDirectoryA(std::filesystem::temp_directory_path().string().c_str());
    std::filesystem::remove_all(folder);
  }
  // Chooses the adapters as Interpret does and runs one check; returns UserErrors.
  std::string Check(void (LauncherInterpreter::*check)(Detection::DetectionResults&)) {
    interpreter->ChooseAdapter(results);
    interpreter->FindHalAdapter(results);
    try {
      (interpreter.get()->*check)(results);
    } catch (const Detection::ResultNotFoundException& missing) {
      return interpreter->UserErrors() + "(ended by missing " + missing.key.c_str() + ")";
    }
    return interpreter->UserErrors();
  }

  std::filesystem::path folder;
  FakeDetectionResults results;
  std::unique_ptr<LauncherInterpreter> interpreter;
};
