// InstallFolder: a fresh copy of the staged install folder for one end-to-end test, with its
// own named-object namespace, UI transcript and game record, and the means to run the
// launcher (or the game) there unattended and read what happened.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;           // exit status; -1 when killed after the time-out
  double milliseconds = 0;   // from start to end
  double recordSeenAt = -1;  // ms after start when the game's record appeared, -1 if never
};

class InstallFolder {
 public:
  InstallFolder();   // copies the staged folder, points ZRT_OBJECTS_DIR of this process there
  ~InstallFolder();  // removes the copy

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Remove(const std::string& name) const;

  // Runs the launcher from another working folder with the game scenario, waiting at most
  // timeoutMs; the UI is unattended with an empty script.
  ProgramRun RunLauncher(const std::string& scenario, int timeoutMs = 60000) const;
  // Starts the game directly (without the launcher); returns its process id.
  int StartGame(const std::string& scenario) const;

  std::vector<nlohmann::json> MessageBoxes() const;  // from the transcript, in order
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
};

// The texts that the staged resource library holds, read from the TEXT file it is built from.
const std::map<std::string, std::string>& LibraryTexts();
const std::string& LibraryText(const std::string& key);
