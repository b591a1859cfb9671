// ZRT.exe: the game as the launcher sees it. It holds "ZRT_Game" while it runs, clears the
// launcher's pause event and signals its heartbeat, reads "Hardware.ini", and ends with an exit
// code and, when asked, an error file. ZRT_GAME_SCENARIO steers it for tests; ZRT_GAME_RECORD
// receives what it saw at its start.
#include "LaunchToken.h"
#include "peers/game/CurrentFolder.h"
#include "peers/game/GameScenario.h"
#include "peers/game/GameWindow.h"
#include "peers/game/Heartbeat.h"
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char kErrorFile[] = "ZRTError.DAT";
// In the current folder: a bare file name would make the profile functions of Windows look in
// the Windows folder.
const char kHardwareFile[] = ".\\Hardware.ini";
const UINT kExitAlreadyRunning = 100;
const UINT kExitNoLauncher = 101;
const UINT kExitBadScenario = 102;  // a code the launcher reports with no message

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool FileExists(const char* name) {
  struct _stat64 info;
  return _stat64(name, &info) == 0;
}

// Written through a temporary file and a rename, so that a reader never sees half a record.
// MoveFileExA replaces a record left by an earlier start, which the C library's rename does
// not do on Windows.
void WriteRecord(const char* path, bool pausedAtStart, bool hardwareIni) {
  std::string temporary = std::string(path) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "{\"commandLine\":" << JsonString(GetCommandLineA())
        << ",\"cwd\":" << JsonString(CurrentFolder())
        << ",\"pausedAtStart\":" << (pausedAtStart ? "true" : "false")
        << ",\"hardwareIni\":" << (hardwareIni ? "true" : "false") << "}\n";
  }
  MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

void WriteErrorFile(const std::vector<unsigned char>& bytes) {
  std::ofstream out(kErrorFile, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ProfileValue(const char* section, const char* key) {
  char value[1024] = "";
  GetPrivateProfileStringA(section, key, "", value, sizeof value, kHardwareFile);
  return value;
}

std::string HardwareSummary(bool hardwareIni) {
  if (!hardwareIni) return "No \"Hardware.ini\": the game runs with its defaults.";
  return "Video card: " + ProfileValue("VIDEO", "Description") +
         "\nDisplay modes: " + ProfileValue("VIDEO", "Resolutions") +
         "\nAdapter formats: " + ProfileValue("VIDEO", "AdapterFormats");
}

GameScenario ScenarioFromEnvironment() {
  GameScenario scenario;
  const char* text = std::getenv("ZRT_GAME_SCENARIO");
  std::string error;
  if (text != nullptr && !ParseGameScenario(text, scenario, error)) {
    std::fprintf(stderr, "ZRT.exe: %s in ZRT_GAME_SCENARIO\n", error.c_str());
    ExitProcess(kExitBadScenario);
  }
  return scenario;
}

bool PauseIsSet() {
  HANDLE pause = OpenEventA(SYNCHRONIZE, FALSE, "ZRT_Watchdog_PAUSE");
  if (pause == nullptr) return false;
  bool set = WaitForSingleObject(pause, 0) == WAIT_OBJECT_0;
  CloseHandle(pause);
  return set;
}

void Play(const GameScenario& scenario, const std::string& summary) {
  if (OpenGameDisplay()) {
    RunGameWindow("Zerith is running.\n\n" + summary, scenario.runGiven ? scenario.runMilliseconds : 0);
    return;
  }
  std::fprintf(stderr, "ZRT.exe: the game is running without a window for %u ms.\n%s\n",
               static_cast<unsigned>(scenario.runMilliseconds), summary.c_str());
  Sleep(scenario.runMilliseconds);
  if (scenario.crash)
    std::fprintf(stderr, "ZRT.exe: the game crashes now, as its scenario asks.\n");
  else
    std::fprintf(stderr, "ZRT.exe: the game ends with exit code %u.\n", static_cast<unsigned>(scenario.exitCode));
}

}  // namespace

int main() {
  GameScenario scenario = ScenarioFromEnvironment();
  std::remove(kErrorFile);
  bool hardwareIni = FileExists(kHardwareFile);
  if (const char* record = std::getenv("ZRT_GAME_RECORD")) WriteRecord(record, PauseIsSet(), hardwareIni);

  if (!scenario.ignoreToken && std::strcmp(GetCommandLineA(), ZRT_LAUNCH_TOKEN) != 0) {
    std::fprintf(stderr, "ZRT.exe: start the game through ZRTLauncher.\n");
    ExitProcess(kExitNoLauncher);
  }
  HANDLE gameMutex = CreateMutexA(nullptr, TRUE, "ZRT_Game");
  if (gameMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) ExitProcess(kExitAlreadyRunning);

  // The launcher made both events; created here too so that a game started without one runs.
  HANDLE heartbeatEvent = CreateEventA(nullptr, TRUE, TRUE, "ZRT_Watchdog");
  HANDLE pauseEvent = CreateEventA(nullptr, TRUE, FALSE, "ZRT_Watchdog_PAUSE");
  if (!scenario.keepPause) ResetEvent(pauseEvent);
  {
    std::unique_ptr<Heartbeat> heartbeat;
    if (scenario.heartbeat) heartbeat.reset(new Heartbeat(heartbeatEvent, scenario.heartbeatMilliseconds));
    Play(scenario, HardwareSummary(hardwareIni));
  }
  if (scenario.writeErrorFile) WriteErrorFile(scenario.errorFileBytes);
  if (scenario.crash) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  ExitProcess(scenario.exitCode);
}
