#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace test {

std::string FreshFolder(const std::string& purpose) {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() /
                          ("zrt-" + purpose + "-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(folder);
  return folder.string();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<nlohmann::json> ReadTranscript(const std::string& path) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

std::string MakeFakeShell(const std::string& folder, const std::string& logFile) {
  const std::string path = folder + "/fake-xdg-open";
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + logFile + "'\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

std::string EnglishText(const std::string& key) {
  std::istringstream lines(ReadFile(ENGLISH_TEXTS));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return key;
}

ProgramResult RunProgram(const std::string& path, const std::string& arguments,
                         const std::string& folder, DWORD timeoutMs) {
  std::string commandLine = "\"" + path + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ProgramResult result;
  if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    return result;
  }
  if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    result.finished = GetExitCodeProcess(info.hProcess, &result.exitCode) != FALSE;
  } else {
    TerminateProcess(info.hProcess, 1);
  }
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return result;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

XvfbServer::XvfbServer() {
  const std::string program = "/usr/bin/Xvfb";
  if (!fs::exists(program)) {
    problem_ = "Xvfb is not installed";
    return;
  }
  // Display numbers of their own, away from other tests' servers; a number that another
  // server takes at the same moment makes this one end, and the next number is tried.
  std::random_device random;
  int number = 1000 + static_cast<int>(random() % 3000);
  for (int attempt = 0; attempt < 10 && !running_; ++attempt, number += 1 + random() % 50) {
    if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
        fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
      continue;
    }
    running_ = StartOn(program, number);
  }
  if (!running_ && problem_.empty()) problem_ = "Xvfb did not start";
}

bool XvfbServer::StartOn(const std::string& program, int number) {
  const std::string display = ":" + std::to_string(number);
  std::string commandLine = program + " " + display + " -screen 0 1024x768x24 -nolisten tcp";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    problem_ = "Xvfb could not be started";
    return false;
  }
  CloseHandle(info.hThread);
  // The server is ready once its socket exists; a loaded machine may take a while.
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  bool ended = false;
  for (int waited = 0; waited < 30000 && !fs::exists(socket) && !ended; waited += 50) {
    ended = WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0;
  }
  // The socket may be another server's that took the number first: the lock file names the
  // process that holds the display.
  const std::string lock = ReadFile("/tmp/.X" + std::to_string(number) + "-lock");
  const bool ours = !lock.empty() && std::atol(lock.c_str()) == static_cast<long>(info.dwProcessId);
  if (ended || !ours) {
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    return false;
  }
  process_ = info.hProcess;
  SetVariable("DISPLAY", display);
  return true;
}

XvfbServer::~XvfbServer() {
  if (!process_) return;
  TerminateProcess(process_, 0);
  WaitForSingleObject(process_, 10000);
  CloseHandle(process_);
}

}  // namespace test
