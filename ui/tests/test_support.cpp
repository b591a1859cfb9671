/*
 * Support code for tests that need files, child processes or a display. RunOnDisplay frames a
 * whole test run: it sets the environment first, then starts the display server, runs the tests
 * and takes the server down again. The server sits in a file-level pointer that Display() reads,
 * so it exists only between those two steps. File helpers build on each other: the fake shell
 * script is written with WriteFile, and transcripts and texts are read whole and split into lines.
 */
#include "ui/tests/test_support.h"

#include "platform/linux/tests/ui_xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace test {

// Two random numbers in the name keep concurrent runs apart. The folder is not removed here.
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

// Expects one JSON value per line; empty lines are skipped, and a malformed line throws from
// parse.
std::vector<nlohmann::json> ReadTranscript(const std::string& path) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(FileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// The log path stands in single quotes inside the script, so it must not contain one itself.
std::string MakeFakeShell(const std::string& folder, const std::string& logFile) {
  const std::string path = folder + "/fake-xdg-open";
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + logFile + "'\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The "=" is part of the match, so key "AB" does not pick up a line "ABC=x". A key that is not
// found comes back unchanged.
std::string EnglishText(const std::string& key) {
  std::istringstream lines(FileBytes(ENGLISH_TEXTS));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return key;
}

// finished stays false when the program cannot start or runs out of time; exitCode means something
// only when finished is true.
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

// The condition is tested once more after the deadline, so a time-out of 0 still checks it once,
// without dispatching messages.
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

XvfbServer::XvfbServer() : server_(std::make_unique<zrt::test::XvfbServer>()) {
  // Without a running server DISPLAY keeps its earlier value.
  if (server_->Running()) SetVariable("DISPLAY", server_->Name());
}

XvfbServer::~XvfbServer() = default;

bool XvfbServer::Running() const { return server_->Running(); }
const std::string& XvfbServer::Problem() const { return server_->Problem(); }

namespace {
std::unique_ptr<XvfbServer> display;
const UINT kShownMessage = WM_APP + 7;
}  // namespace

BOOL DialogOnScreen::OnInitDialog() {
  const BOOL result = DlgLaunchAnyway::OnInitDialog();
  PostMessage(kShownMessage);
  return result;
}

LRESULT DialogOnScreen::OnShownMessage(WPARAM, LPARAM) {
  Shown();
  return 0;
}

BEGIN_MESSAGE_MAP(DialogOnScreen, DlgLaunchAnyway)
  ON_MESSAGE(kShownMessage, &DialogOnScreen::OnShownMessage)
END_MESSAGE_MAP()

int RunOnDisplay(int argc, char** argv, const std::string& purpose,
                 const std::function<void()>& started, const std::function<void()>& stopping) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string folder = FreshFolder(purpose);
  SetVariable("ZRT_UI_SCRIPT", "");
  SetVariable("ZRT_OBJECTS_DIR", folder);
  // Readable only after InitGoogleTest has parsed the arguments.
  const bool listing = ::testing::GTEST_FLAG(list_tests);
  if (!listing) {
    display = std::make_unique<XvfbServer>();
    if (started) started();
  }
  const int result = RUN_ALL_TESTS();
  if (!listing && stopping) stopping();
  display.reset();
  return result;
}

// Dereferences a null pointer when the tests are only listed, or after RunOnDisplay has returned.
const XvfbServer& Display() { return *display; }

}  // namespace test
