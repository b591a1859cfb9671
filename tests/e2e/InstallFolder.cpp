#include "InstallFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "win32.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// What the build stages into the install folder.
const char* const kInstalledFiles[] = {"ZRTLauncher", "ZRT.exe", "ZRTLauncherRes.dll",
                                       "HwSurvey.dll", "IMAGEHLP.DLL"};

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string MakeTemporaryFolder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return fs::canonical(buffer.data()).string();
}

// Variables of the caller's own UI and game set-up must not leak into the run under test.
bool IsOverridden(const char* entry) {
  static const char* const names[] = {"ZRT_", "DISPLAY=", "HWSURVEY_RESULTS="};
  for (const char* name : names)
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

InstallFolder::InstallFolder() {
  path_ = MakeTemporaryFolder("zrt-e2e");
  // The installed files only: a run of scripts/run leaves "Hardware.ini" and the logs in the
  // staged folder, and every test starts from a fresh installation.
  for (const char* name : kInstalledFiles)
    fs::copy_file(std::string(ZRT_DIST_DIR) + "/" + name, path_ + "/" + name);
  objects_ = path_ + ".objects";
  fs::create_directory(objects_);
  transcript_ = path_ + ".transcript.jsonl";
  record_ = path_ + ".record.json";
  script_ = path_ + ".script";
  WriteScript("");
  results_ = path_ + ".results";
  WriteResults(SampleResults("meets-requirements.results"));
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  setenv("HWSURVEY_RESULTS", results_.c_str(), 1);
}

InstallFolder::~InstallFolder() {
  std::error_code ignored;
  for (const std::string& p : {path_, objects_, transcript_, record_, script_, results_})
    fs::remove_all(p, ignored);
  unsetenv("HWSURVEY_RESULTS");
}

void InstallFolder::Remove(const std::string& name) const { fs::remove(File(name)); }

void InstallFolder::WriteResults(const std::string& text) const {
  std::ofstream(results_, std::ios::binary) << text;
}

void InstallFolder::WriteScript(const std::string& actions) const {
  std::ofstream(script_, std::ios::binary) << actions;
}

std::vector<std::string> InstallFolder::Environment(const std::string& scenario) const {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!IsOverridden(*entry)) environment.push_back(*entry);
  environment.push_back("ZRT_OBJECTS_DIR=" + objects_);
  environment.push_back("ZRT_UI_SCRIPT=" + script_);
  environment.push_back("ZRT_UI_TRANSCRIPT=" + transcript_);
  environment.push_back("ZRT_GAME_RECORD=" + record_);
  environment.push_back("ZRT_GAME_SCENARIO=" + scenario);
  environment.push_back("HWSURVEY_RESULTS=" + results_);
  return environment;
}

int InstallFolder::Spawn(const std::string& program, const std::string& workingFolder,
                         const std::string& scenario) const {
  std::vector<std::string> environment = Environment(scenario);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string file = File(program);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workingFolder.c_str()) != 0) _exit(127);
    char* argv[] = {file.data(), nullptr};
    execve(file.c_str(), argv, envp.data());
    _exit(127);
  }
  return pid;
}

ProgramRun InstallFolder::RunLauncher(const std::string& scenario, int timeoutMs,
                                      const std::string& options) const {
  std::string environmentBlock;
  for (const std::string& entry : Environment(scenario)) environmentBlock += entry + '\0';
  environmentBlock += '\0';
  std::string program = File("ZRTLauncher"), commandLine = "\"" + program + "\"";
  std::replace(commandLine.begin(), commandLine.end(), '/', '\\');
  if (!options.empty()) commandLine += " " + options;
  // Started from elsewhere: the launcher itself must enter its own folder.
  const std::string elsewhere = fs::temp_directory_path().string();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION launcher = {};
  ProgramRun run;
  Clock::time_point start = Clock::now();
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                      &environmentBlock[0], elsewhere.c_str(), &startup, &launcher)) {
    throw std::runtime_error("the launcher could not be started: " +
                             std::to_string(GetLastError()));
  }
  for (;;) {
    const DWORD wait = WaitForSingleObject(launcher.hProcess, 10);
    if (run.recordSeenAt < 0 && HasRecord()) run.recordSeenAt = MillisecondsSince(start);
    if (wait == WAIT_OBJECT_0) {
      run.ended = true;
      DWORD exitCode = 0;
      GetExitCodeProcess(launcher.hProcess, &exitCode);
      run.exitCode = exitCode;
      break;
    }
    if (MillisecondsSince(start) > timeoutMs) {
      TerminateProcess(launcher.hProcess, 1);
      WaitForSingleObject(launcher.hProcess, INFINITE);
      break;
    }
  }
  run.milliseconds = MillisecondsSince(start);
  CloseHandle(launcher.hThread);
  CloseHandle(launcher.hProcess);
  return run;
}

int InstallFolder::StartGame(const std::string& scenario) const {
  return Spawn("ZRT.exe", path_, scenario);
}

int InstallFolder::StartLauncher(const std::string& scenario) const {
  return Spawn("ZRTLauncher", fs::temp_directory_path().string(), scenario);
}

std::vector<nlohmann::json> InstallFolder::Events(const std::string& kind) const {
  std::vector<nlohmann::json> events;
  std::ifstream in(transcript_);
  for (std::string line; std::getline(in, line);) {
    if (Trim(line).empty()) continue;
    nlohmann::json event = nlohmann::json::parse(line);
    if (kind.empty() || event.value("event", "") == kind) events.push_back(event);
  }
  return events;
}

std::vector<nlohmann::json> InstallFolder::MessageBoxes() const { return Events("messagebox"); }

std::vector<nlohmann::json> InstallFolder::Dialogs() const { return Events("dialog"); }

bool InstallFolder::HasRecord() const { return fs::exists(record_); }

void InstallFolder::ClearRecord() const { fs::remove(record_); }

nlohmann::json InstallFolder::Record() const {
  std::ifstream in(record_);
  return nlohmann::json::parse(in);
}

bool InstallFolder::WaitForRecord(int timeoutMs) const {
  Clock::time_point start = Clock::now();
  while (!HasRecord()) {
    if (MillisecondsSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

const std::map<std::string, std::string>& LibraryTexts() {
  static const std::map<std::string, std::string> texts = [] {
    std::map<std::string, std::string> table;
    std::ifstream in(ZRT_TEXT_FILE);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.compare(0, 2, "//") == 0) continue;
      size_t equals = line.find('=');
      if (equals == std::string::npos || equals + 1 == line.size()) continue;
      std::string key = Trim(line.substr(0, equals));
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      table[key] = Trim(line.substr(equals + 1));
    }
    return table;
  }();
  return texts;
}

const std::string& LibraryText(const std::string& key) {
  auto found = LibraryTexts().find(key);
  if (found == LibraryTexts().end()) throw std::runtime_error("the resource library has no " + key);
  return found->second;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SampleResults(const std::string& name) {
  std::ifstream in(std::string(HWSURVEY_SAMPLES_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no sample results file " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ShownText(const std::string& key) {
  const std::string& text = LibraryText(key);
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return shown;
}

std::string ShownText(const std::string& key, const std::string& argument) {
  std::vector<char> shown(LibraryText(key).size() + argument.size() + 1);
  std::snprintf(shown.data(), shown.size(), LibraryText(key).c_str(), argument.c_str());
  return shown.data();
}
