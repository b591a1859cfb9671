// InstallFolder: a fresh copy of the staged install folder for one end-to-end test, with its
// own named-object namespace, UI transcript and game record, and the means to run the
// launcher (or the game) there unattended and read what happened.
//
// The folder is the Linux build's (build/dist, its programs over our layer) unless
// ZRT_E2E_PLATFORM=wine: then it is the Windows build's (ZRT_E2E_WINE_BUILD names the build
// folder; its dist/ is copied), and its programs run under Wine in the prefix and on the
// display that tests/wine/session set up for this process. Wine hands the programs this
// process's environment; the paths in it are given in the programs' own form ("Z:\...").
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_helpers.h"

// True when the programs under test are the Windows build, run under Wine.
bool UnderWine();
// The launcher's file name in the install folder ("ZRTLauncher", or "ZRTLauncher.exe").
std::string LauncherName();
// A path of this machine as the programs under test see it: unchanged on Linux, "Z:\..."
// under Wine, whose drive Z: is the root folder.
std::string ProgramPath(const std::string& path);

struct ProgramRun {
  bool ended = false;        // false when killed after the time-out
  uint32_t exitCode = 0;     // the whole 32-bit code, read through the layer
  double milliseconds = 0;   // from start to end
  double recordSeenAt = -1;  // ms after start when the game's record appeared, -1 if never
};

class InstallFolder {
 public:
  // Copies the staged folder and points ZRT_OBJECTS_DIR of this process there. The detection
  // library reads a machine that meets every requirement (HWSURVEY_RESULTS, also for children
  // that this process starts itself), so that runs not about detection see no dialog.
  InstallFolder();
  // The same with the files of another folder of the build's modules (the unstripped ones).
  explicit InstallFolder(const std::string& staged);
  ~InstallFolder();  // removes the copy

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Remove(const std::string& name) const;

  // The detection library's results file from now on, and the UI's script (empty at first:
  // every box and dialog is then answered as unscripted).
  void WriteResults(const std::string& text) const;
  void WriteScript(const std::string& actions) const;

  // Runs the launcher through the layer from another working folder, with the options after
  // its path on the command line and the game scenario, waiting at most timeoutMs.
  ProgramRun RunLauncher(const std::string& scenario, int timeoutMs = 60000,
                         const std::string& options = "") const;
  // The detection library measures this machine from now on (no results file).
  void UseLiveSurvey();
  // The named-object folder of the programs from now on, instead of the folder's own.
  void UseObjectsFolder(const std::string& folder);

  // Starts the game directly (without the launcher); returns its process id, which is the
  // game's own under Wine too (kill ends it).
  int StartGame(const std::string& scenario) const;
  // Starts the launcher from another working folder without waiting; returns its process id
  // (the caller reaps it).
  int StartLauncher(const std::string& scenario) const;

  std::vector<nlohmann::json> MessageBoxes() const;  // from the transcript, in order
  std::vector<nlohmann::json> Dialogs() const;
  // The transcript's events of one kind ("splash", ...), or all of them for "", in order.
  std::vector<nlohmann::json> Events(const std::string& kind) const;
  bool HasRecord() const;
  void ClearRecord() const;
  nlohmann::json Record() const;

  // Waits until the game's record exists; false after timeoutMs.
  bool WaitForRecord(int timeoutMs) const;

 private:
  std::vector<std::string> Environment(const std::string& scenario) const;
  int Spawn(const std::vector<std::string>& arguments, const std::string& workingFolder,
            const std::string& scenario) const;
  ProgramRun RunLauncherUnderWine(const std::string& scenario, int timeoutMs,
                                  const std::string& options) const;

  std::string path_;
  std::string objects_;
  std::string transcript_;
  std::string record_;
  std::string script_;
  std::string results_;
};

// The system the programs under test run on, as a test asks about it: named objects (in our
// layer's namespace of this process's ZRT_OBJECTS_DIR, or in the wineserver through
// systemprobe.exe), the system's error texts and the screen of the unattended UI.
class SystemProbe {
 public:
  SystemProbe();   // under Wine: starts systemprobe.exe
  ~SystemProbe();  // releases every object held
  SystemProbe(const SystemProbe&) = delete;
  SystemProbe& operator=(const SystemProbe&) = delete;

  // Creates the object and holds it until the probe ends; false when the name existed.
  bool HoldMutex(const std::string& name);
  bool HoldEvent(const std::string& name, bool set);
  bool Exists(const std::string& name);  // some process holds a handle to the name
  bool IsSet(const std::string& name);   // the event is signalled
  std::string SystemText(uint32_t code);  // FormatMessageA's English text of the code
  // The screen the unattended splash is centred on: 1024 x 768 on Linux without a display;
  // under Wine the display's (Wine always has one).
  std::pair<int, int> Screen();
  // Under Wine: one request of systemprobe.exe and its answer (see systemprobe.cpp).
  std::string Ask(const std::string& request);

 private:
  std::vector<void*> handles_;  // held objects of our layer
  int pid_ = -1;                // systemprobe.exe
  FILE* requests_ = nullptr;
  FILE* answers_ = nullptr;
};

// The build folder of the programs under test (build, or the Windows build's): its dist/ is
// the staged install folder (stripped modules), unstripped/ the modules as linked, symbols/ the
// symbol folder.
std::string BuildFolder();

// A file of the staged install folder that the tests copy (build/dist, or the Windows build's).
std::string StagedFile(const std::string& name);

// A whole "Hardware.ini" of some other card, with every section and key a rebuild writes, and
// these lines added to its [CONFIG] section (each ended with CR LF).
std::string WholeHardwareIni(const std::string& configLines);

// The text of a sample results file of the detection library.
std::string SampleResults(const std::string& name);

// The texts that the staged resource library holds, read from the TEXT file it is built from.
const std::map<std::string, std::string>& LibraryTexts();
const std::string& LibraryText(const std::string& key);
// A text as a box shows it when its caller passes no arguments: "%%" is one percent sign.
std::string ShownText(const std::string& key);
// A text formatted with one string argument, as its caller formats it.
std::string ShownText(const std::string& key, const std::string& argument);
