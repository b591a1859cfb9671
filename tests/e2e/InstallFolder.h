// InstallFolder: a fresh copy of the staged install folder for one end-to-end test, with its
// own named-object namespace, UI transcript and game record, and the means to run the
// launcher (or the game) there unattended and read what happened.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  // Starts the game directly (without the launcher); returns its process id.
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
  int Spawn(const std::string& program, const std::string& workingFolder,
            const std::string& scenario) const;

  std::string path_;
  std::string objects_;
  std::string transcript_;
  std::string record_;
  std::string script_;
  std::string results_;
};

// The bytes of a file, empty when it cannot be read.
std::string FileBytes(const std::string& path);

// The text of a sample results file of the detection library.
std::string SampleResults(const std::string& name);

// The texts that the staged resource library holds, read from the TEXT file it is built from.
const std::map<std::string, std::string>& LibraryTexts();
const std::string& LibraryText(const std::string& key);
// A text as a box shows it when its caller passes no arguments: "%%" is one percent sign.
std::string ShownText(const std::string& key);
// A text formatted with one string argument, as its caller formats it.
std::string ShownText(const std::string& key, const std::string& argument);
