#include "InstallFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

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
  for (const fs::directory_entry& entry : fs::directory_iterator(ZRT_DIST_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ + "/" + entry.path().filename().string());
  objects_ = path_ + ".objects";
  fs::create_directory(objects_);
  transcript_ = path_ + ".transcript.jsonl";
  record_ = path_ + ".record.json";
  script_ = path_ + ".script";
  std::ofstream(script_).flush();  // empty: every box and dialog is answered as unscripted
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
}

InstallFolder::~InstallFolder() {
  std::error_code ignored;
  for (const std::string& p : {path_, objects_, transcript_, record_, script_}) fs::remove_all(p, ignored);
}

void InstallFolder::Remove(const std::string& name) const { fs::remove(File(name)); }

std::vector<std::string> InstallFolder::Environment(const std::string& scenario) const {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!IsOverridden(*entry)) environment.push_back(*entry);
  environment.push_back("ZRT_OBJECTS_DIR=" + objects_);
  environment.push_back("ZRT_UI_SCRIPT=" + script_);
  environment.push_back("ZRT_UI_TRANSCRIPT=" + transcript_);
  environment.push_back("ZRT_GAME_RECORD=" + record_);
  environment.push_back("ZRT_GAME_SCENARIO=" + scenario);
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

ProgramRun InstallFolder::RunLauncher(const std::string& scenario, int timeoutMs) const {
  ProgramRun run;
  Clock::time_point start = Clock::now();
  // Started from elsewhere: the launcher itself must enter its own folder.
  pid_t pid = Spawn("ZRTLauncher", fs::temp_directory_path().string(), scenario);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (run.recordSeenAt < 0 && HasRecord()) run.recordSeenAt = MillisecondsSince(start);
    if (done == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (MillisecondsSince(start) > timeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.milliseconds = MillisecondsSince(start);
  return run;
}

int InstallFolder::StartGame(const std::string& scenario) const { return Spawn("ZRT.exe", path_, scenario); }

std::vector<nlohmann::json> InstallFolder::MessageBoxes() const {
  std::vector<nlohmann::json> boxes;
  std::ifstream in(transcript_);
  for (std::string line; std::getline(in, line);) {
    if (Trim(line).empty()) continue;
    nlohmann::json event = nlohmann::json::parse(line);
    if (event.value("event", "") == "messagebox") boxes.push_back(event);
  }
  return boxes;
}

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
