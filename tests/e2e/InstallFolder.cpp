/*
 * Gives each end-to-end test a throwaway installation, runs the launcher or the game in it and
 * reads back what they left behind. The constructor copies the staged files into a temporary
 * folder and puts the script, survey results, transcript, record and objects folder beside it;
 * Environment passes those paths to the child processes, and Events and Record read the output.
 * SystemProbe looks at named system objects from outside the programs, by direct calls or, under
 * Wine, by asking a helper process line by line. UnderWine decides between the two ways
 * throughout. Some paths are also set in this process's own environment, where a later
 * InstallFolder overrides those of an earlier one.
 */
#include "tests/e2e/InstallFolder.h"

#include <fcntl.h>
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
#include <sstream>
#include <stdexcept>
#include <thread>

#include "peers/common/Trim.h"
#include "win32.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What the Linux build stages into the install folder (zrt_display.so: the toolkit, which the
// launcher and the game load only to show windows on a display).
const char* const kInstalledFiles[] = {"ZRTLauncher", "ZRT.exe", "ZRTLauncherRes.dll",
                                       "HwSurvey.dll", "IMAGEHLP.DLL", "zrt_display.so"};

// The Windows build's folder (ZRT_E2E_WINE_BUILD) when the tests run under Wine.
std::string WineBuild() {
  const char* build = std::getenv("ZRT_E2E_WINE_BUILD");
  if (build == nullptr || *build == '\0')
    throw std::runtime_error("ZRT_E2E_WINE_BUILD is not set");
  return build;
}

// On Linux this equals ZRT_DIST_DIR only as long as that path ends in "/dist", because BuildFolder
// cuts off its last component.
std::string StagedFolder() { return BuildFolder() + "/dist"; }

// The staged files that make the installation: on Windows its programs and libraries, the
// C++ run-time's among them (a run of the launcher leaves its own files beside them).
std::vector<std::string> InstalledFiles(const std::string& staged) {
  if (!UnderWine())
    return std::vector<std::string>(std::begin(kInstalledFiles), std::end(kInstalledFiles));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(staged)) {
    const std::string extension = entry.path().extension().string();
    // The comparison is case-sensitive: "a.dll" is taken, "a.DLL" is not.
    if (entry.is_regular_file() && (extension == ".exe" || extension == ".dll"))
      names.push_back(entry.path().filename().string());
  }
  return names;
}

// Starts the program with these arguments in the folder and the environment; the caller
// reaps it.
pid_t SpawnProcess(const std::vector<std::string>& arguments, const std::string& folder,
                   const std::vector<std::string>& environment) {
  // exec wants writable char pointers, so the strings are copied. The pointers lead into these
  // copies, which must not grow or go away before the exec. All of it is built before the fork,
  // leaving the child little to do.
  std::vector<std::string> strings = environment;
  std::vector<char*> envp, argv;
  for (std::string& entry : strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = arguments;
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test. 127 is the shell's code for a command that could not be run.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// The processes whose program is the file at path: under Wine a program's process is a
// process of this machine whose first argument is the program's path, in the form it was
// started by: a Linux path from here, a Windows one from another Windows program.
std::vector<pid_t> ProcessesRunning(const std::string& path) {
  const std::string windowsPath = ProgramPath(path);
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    // Entries of /proc that are no process, such as "self", become 0 in atoi and are passed over.
    if (pid <= 0) continue;
    std::string program = FileBytes(entry.path().string() + "/cmdline");
    // The arguments in cmdline are separated by NUL characters, so the part before the first one
    // is the program.
    program = program.substr(0, program.find('\0'));
    if (program == path || program == windowsPath) found.push_back(pid);
  }
  return found;
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string MakeTemporaryFolder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer with
  // its own terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return fs::canonical(buffer.data()).string();
}

// Variables of the caller's own UI and game set-up must not leak into the run under test.
// Wine needs the display it was set up with; the programs' UI is unattended all the same.
bool IsOverridden(const char* entry) {
  // Compared as prefixes: "ZRT_" covers a whole family of variables, while the "=" in the other
  // two limits them to exactly that name.
  static const char* const names[] = {"ZRT_", "DISPLAY=", "HWSURVEY_RESULTS="};
  for (const char* name : names)
    if (std::strncmp(entry, name, std::strlen(name)) == 0)
      return !(UnderWine() && std::strcmp(name, "DISPLAY=") == 0);
  return false;
}

}  // namespace

bool UnderWine() {
  // Read once, at the first call; changing the variable later in the run has no effect.
  static const bool wine = [] {
    const char* platform = std::getenv("ZRT_E2E_PLATFORM");
    return platform != nullptr && std::strcmp(platform, "wine") == 0;
  }();
  return wine;
}

std::string BuildFolder() {
  if (UnderWine()) return WineBuild();
  const std::string dist = ZRT_DIST_DIR;
  // For example, "/work/build/dist" gives "/work/build".
  return dist.substr(0, dist.rfind('/'));
}

std::string StagedFile(const std::string& name) { return StagedFolder() + "/" + name; }

std::string LauncherName() { return UnderWine() ? "ZRTLauncher.exe" : "ZRTLauncher"; }

std::string ProgramPath(const std::string& path) {
  if (!UnderWine()) return path;
  // Wine maps drive Z: to the root of the Linux file system, so "/tmp/a/b.ini" becomes
  // "Z:\tmp\a\b.ini".
  std::string windows = "Z:" + fs::absolute(path).lexically_normal().string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

InstallFolder::InstallFolder() : InstallFolder(StagedFolder()) {}

InstallFolder::InstallFolder(const std::string& staged) {
  path_ = MakeTemporaryFolder("zrt-e2e");
  // The installed files only: a run of scripts/run leaves "Hardware.ini" and the logs in the
  // staged folder, and every test starts from a fresh installation.
  for (const std::string& name : InstalledFiles(staged))
    fs::copy_file(staged + "/" + name, path_ + "/" + name);
  // This and the following paths lie beside the installation, not in it, so the programs find only
  // installed files in their folder.
  objects_ = path_ + ".objects";
  fs::create_directory(objects_);
  transcript_ = path_ + ".transcript.jsonl";
  record_ = path_ + ".record.json";
  script_ = path_ + ".script";
  WriteScript("");
  results_ = path_ + ".results";
  WriteResults(SampleResults("meets-requirements.results"));
  // The variables are needed in this process too, not just in the children: outside Wine,
  // SystemProbe makes its calls from here.
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  setenv("HWSURVEY_RESULTS", results_.c_str(), 1);
}

InstallFolder::~InstallFolder() {
  // With an error code, remove_all doesn't throw for a failed deletion, which would end the
  // program from within a destructor. Paths that were never created, or an empty results_, are no
  // error either.
  std::error_code ignored;
  for (const std::string& p :
       {path_, objects_, transcript_, record_, script_, results_, path_ + ".code"})
    fs::remove_all(p, ignored);
  unsetenv("HWSURVEY_RESULTS");
}

std::string WholeHardwareIni(const std::string& configLines) {
  // configLines goes in as it is, directly before "[VIDEO]", so each of its lines must bring its
  // own "\r\n".
  std::string text = "[CONFIG]\r\nVersion=1\r\n" + configLines +
                     "[VIDEO]\r\nDescription=Another Card\r\nResolutions=\r\nAdapterFormats=\r\n"
                     "[CAPS]\r\n";
  for (const char* key :
       {"NonPow2Textures", "StreamsCount", "PureDevice", "WFog", "ZFog", "PixelFog", "FogRange",
        "VertexFog", "ZBias", "SquareOnlyTextures", "CanStretchRect", "AlphaPalette",
        "MaxVertexShaderConst", "FullscreenGamma", "AllowDisableVSync", "ShadowScaling",
        "ColorDiffusion", "ForceVSFog", "InvertFogRange", "ZEnableFix"})
    text += std::string(key) + "=0\r\n";
  return text;
}

void InstallFolder::UseObjectsFolder(const std::string& folder) {
  // The folder made by the constructor goes away and the given one takes its place. From then on
  // this object owns it: the destructor deletes it with all its contents.
  fs::remove_all(objects_);
  objects_ = folder;
  setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
}

// A file that isn't there is no error.
void InstallFolder::Remove(const std::string& name) const { fs::remove(File(name)); }

void InstallFolder::WriteResults(const std::string& text) const {
  // Replaces the earlier contents. The temporary stream is closed at the end of the statement, so
  // a program started next reads the whole text.
  std::ofstream(results_, std::ios::binary) << text;
}

void InstallFolder::UseLiveSurvey() {
  fs::remove(results_);
  // The empty path is what tells Environment to leave HWSURVEY_RESULTS out, so the file has to be
  // removed before its name is cleared.
  results_.clear();
  unsetenv("HWSURVEY_RESULTS");
}

void InstallFolder::WriteScript(const std::string& actions) const {
  std::ofstream(script_, std::ios::binary) << actions;
}

std::vector<std::string> InstallFolder::Environment(const std::string& scenario) const {
  std::vector<std::string> environment;
  // Dropping the inherited entries first avoids duplicates; with two entries of one name a program
  // would usually see the first, that is, the caller's.
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!IsOverridden(*entry)) environment.push_back(*entry);
  // Stays a Linux path even under Wine, unlike the file paths below.
  environment.push_back("ZRT_OBJECTS_DIR=" + objects_);
  environment.push_back("ZRT_UI_SCRIPT=" + ProgramPath(script_));
  environment.push_back("ZRT_UI_TRANSCRIPT=" + ProgramPath(transcript_));
  environment.push_back("ZRT_GAME_RECORD=" + ProgramPath(record_));
  environment.push_back("ZRT_GAME_SCENARIO=" + scenario);
  if (!results_.empty()) environment.push_back("HWSURVEY_RESULTS=" + ProgramPath(results_));
  return environment;
}

int InstallFolder::Spawn(const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const std::string& scenario) const {
  return SpawnProcess(arguments, workingFolder, Environment(scenario));
}

// Waits for the launcher in steps of 10 ms and notes when the game's record first shows up. After
// a time-out, ended and exitCode keep their initial values, so callers must look at ended before
// they use the code.
ProgramRun InstallFolder::RunLauncher(const std::string& scenario, int timeoutMs,
                                      const std::string& options) const {
  if (UnderWine()) return RunLauncherUnderWine(scenario, timeoutMs, options);
  std::string environmentBlock;
  // The block is a row of NUL-terminated strings closed by one more NUL, as in "A=1\0B=2\0\0".
  for (const std::string& entry : Environment(scenario)) environmentBlock += entry + '\0';
  environmentBlock += '\0';
  std::string program = File(LauncherName()), commandLine = "\"" + program + "\"";
  std::replace(commandLine.begin(), commandLine.end(), '/', '\\');
  // Appended after the slashes were turned, so a "/" within the options survives.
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
    // Looked at before the exit is handled, so a record written just before the launcher ended is
    // still noticed. A negative time means "not seen yet" and keeps the first sighting.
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
      // Termination is asynchronous; waiting makes sure the process has gone before its folder is
      // used again or deleted.
      WaitForSingleObject(launcher.hProcess, INFINITE);
      break;
    }
  }
  run.milliseconds = MillisecondsSince(start);
  CloseHandle(launcher.hThread);
  CloseHandle(launcher.hProcess);
  return run;
}

// Under Wine: through exitcode.exe of the harness, which gives back the full 32-bit code
// (Wine hands a Linux parent its low 8 bits only). A launcher past its time-out is killed;
// the wineserver then releases its handles as the system does for a terminated process.
ProgramRun InstallFolder::RunLauncherUnderWine(const std::string& scenario, int timeoutMs,
                                               const std::string& options) const {
  const std::string codeFile = path_ + ".code";
  // A code left by an earlier run must not pass for the result of this one.
  fs::remove(codeFile);
  std::vector<std::string> arguments = {"wine", WineBuild() + "/tests/wine/exitcode.exe", "-o",
                                        ProgramPath(codeFile), ProgramPath(File(LauncherName()))};
  // Splits at white space and knows no quotes: an option with a space inside arrives as several
  // arguments.
  std::istringstream words(options);
  for (std::string word; words >> word;) arguments.push_back(word);
  ProgramRun run;
  const Clock::time_point start = Clock::now();
  const pid_t harness = Spawn(arguments, fs::temp_directory_path().string(), scenario);
  int status = 0;
  for (;;) {
    // With WNOHANG this returns 0 while the harness is running, so the loop can watch the record
    // and the clock.
    const pid_t ended = waitpid(harness, &status, WNOHANG);
    if (run.recordSeenAt < 0 && HasRecord()) run.recordSeenAt = MillisecondsSince(start);
    if (ended == harness) break;
    if (MillisecondsSince(start) > timeoutMs) {
      // Kills the launcher, not the harness, which then ends by itself and is reaped below. The
      // temporary folder's name is unique, so launchers of other installations don't match.
      for (pid_t launcher : ProcessesRunning(File(LauncherName()))) kill(launcher, SIGKILL);
      waitpid(harness, &status, 0);
      run.milliseconds = MillisecondsSince(start);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.milliseconds = MillisecondsSince(start);
  const std::string code = FileBytes(codeFile);
  // Without a code in the file the run can't be judged. The status in the message is waitpid's raw
  // value, not an exit code.
  if (code.compare(0, 2, "0x") != 0)
    throw std::runtime_error("the launcher gave no exit code under Wine (status " +
                             std::to_string(status) + ")");
  run.ended = true;
  // Base 16 accepts the "0x" prefix, and unsigned long has 64 bits on 64-bit Linux, so a code such
  // as 0xC0000005 fits.
  run.exitCode = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
  fs::remove(codeFile);
  return run;
}

// Returns the process id, which the caller must reap; under Wine it belongs to the wine command
// started here. The game starts in its own folder, the launcher below in a foreign one.
int InstallFolder::StartGame(const std::string& scenario) const {
  if (UnderWine()) return Spawn({"wine", File("ZRT.exe")}, path_, scenario);
  return Spawn({File("ZRT.exe")}, path_, scenario);
}

int InstallFolder::StartLauncher(const std::string& scenario) const {
  const std::string elsewhere = fs::temp_directory_path().string();
  if (UnderWine()) return Spawn({"wine", File(LauncherName())}, elsewhere, scenario);
  return Spawn({File(LauncherName())}, elsewhere, scenario);
}

std::vector<nlohmann::json> InstallFolder::Events(const std::string& kind) const {
  std::vector<nlohmann::json> events;
  // Before the programs have written a transcript the stream fails to open and the result is
  // simply empty. An incomplete line, on the other hand, makes parse throw.
  std::ifstream in(transcript_);
  for (std::string line; std::getline(in, line);) {
    if (Trim(line).empty()) continue;
    nlohmann::json event = nlohmann::json::parse(line);
    // An empty kind selects all events; an event without the "event" field matches only that.
    if (kind.empty() || event.value("event", "") == kind) events.push_back(event);
  }
  return events;
}

std::vector<nlohmann::json> InstallFolder::MessageBoxes() const { return Events("messagebox"); }

std::vector<nlohmann::json> InstallFolder::Dialogs() const { return Events("dialog"); }

bool InstallFolder::HasRecord() const { return fs::exists(record_); }

void InstallFolder::ClearRecord() const { fs::remove(record_); }

// Throws if there is no record, so wait for it or check HasRecord first.
nlohmann::json InstallFolder::Record() const {
  std::ifstream in(record_);
  return nlohmann::json::parse(in);
}

bool InstallFolder::WaitForRecord(int timeoutMs) const {
  Clock::time_point start = Clock::now();
  // Waits only for the file to exist and doesn't look at its contents.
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
      // The file may have Windows line ends, and getline removes just the "\n".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.compare(0, 2, "//") == 0) continue;
      size_t equals = line.find('=');
      // Splits at the first "=", so "A=b=c" gives "b=c". A line "KEY=" is left out, and
      // LibraryText then throws for that key.
      if (equals == std::string::npos || equals + 1 == line.size()) continue;
      std::string key = Trim(line.substr(0, equals));
      // Keys are stored in upper case but looked up as given, so callers must write them in upper
      // case. The cast is needed because toupper is undefined for negative char values.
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

std::string SampleResults(const std::string& name) {
  std::ifstream in(std::string(HWSURVEY_SAMPLES_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no sample results file " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ShownText(const std::string& key) {
  const std::string& text = LibraryText(key);
  std::string shown;
  // Turns "%%" into "%" as printf would: "50%% done" becomes "50% done". A single "%" is kept.
  for (size_t i = 0; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return shown;
}

std::string ShownText(const std::string& key, const std::string& argument) {
  // Large enough for a text with one %s: the two characters of the conversion give way to the
  // argument, and "%%" only shrinks. The text must not contain any further conversion, since only
  // one argument is passed.
  std::vector<char> shown(LibraryText(key).size() + argument.size() + 1);
  std::snprintf(shown.data(), shown.size(), LibraryText(key).c_str(), argument.c_str());
  return shown.data();
}

SystemProbe::SystemProbe() {
  // Outside Wine no helper is started; the methods then call the system directly and keep their
  // handles in handles_.
  if (!UnderWine()) return;
  int requests[2], answers[2];
  // Close-on-exec keeps the pipe ends out of programs spawned later; one holding the write end
  // would prevent the helper from ever seeing the end of its input. The copies dup2 makes for the
  // helper don't carry the flag.
  if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(requests[0], STDIN_FILENO);
    dup2(answers[1], STDOUT_FILENO);
    const std::string probe = WineBuild() + "/tests/wine/systemprobe.exe";
    execlp("wine", "wine", probe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent gives up the helper's ends; with answers[1] still open here, fgets would wait
  // forever after the helper's death instead of reporting the end.
  close(requests[0]);
  close(answers[1]);
  requests_ = fdopen(requests[1], "w");
  answers_ = fdopen(answers[0], "r");
  if (pid_ < 0 || !requests_ || !answers_)
    throw std::runtime_error("systemprobe.exe did not start");
}

SystemProbe::~SystemProbe() {
  for (void* handle : handles_) CloseHandle(handle);
  if (pid_ < 0) return;
  // The end of its input ends systemprobe.exe, which releases what it holds.
  if (requests_) std::fclose(requests_);
  if (answers_) std::fclose(answers_);
  // Comes after the streams are closed: the helper ends only with its input, so waiting earlier
  // would block.
  waitpid(pid_, nullptr, 0);
}

// One line out, one line back. A line break inside a request would make two requests of it, and
// every later answer would belong to the wrong question.
std::string SystemProbe::Ask(const std::string& request) {
  if (!requests_) throw std::runtime_error("systemprobe.exe runs under Wine only");
  std::fprintf(requests_, "%s\n", request.c_str());
  // A stream on a pipe is fully buffered; without the flush the helper would wait for the request
  // and this process for the answer.
  std::fflush(requests_);
  char line[4096];
  if (!std::fgets(line, sizeof line, answers_)) throw std::runtime_error("systemprobe.exe ended");
  std::string answer = line;
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

bool SystemProbe::HoldMutex(const std::string& name) {
  if (UnderWine()) return Ask("mutex " + name) == "created";
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // For a name already in use the call still succeeds with a handle to the existing mutex; only
  // the error code tells, so it must be read before any other call.
  const bool created = mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
  // Kept even when the mutex was there already, so the name stays in use until this probe is
  // destroyed.
  if (mutex) handles_.push_back(mutex);
  return created;
}

bool SystemProbe::HoldEvent(const std::string& name, bool set) {
  if (UnderWine()) return Ask("event " + name + (set ? " 1" : " 0")) == "created";
  // Manual reset, so a wait by the programs doesn't clear it. If the event already exists, set
  // changes nothing and the result is false.
  HANDLE event = CreateEventA(nullptr, TRUE, set, name.c_str());
  const bool created = event != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
  if (event) handles_.push_back(event);
  return created;
}

bool SystemProbe::Exists(const std::string& name) {
  if (UnderWine()) return Ask("exists " + name) == "yes";
  // Tests by creating: a free name is taken for a moment, until the handle is closed again. The
  // error is read before CloseHandle can change it.
  HANDLE probe = CreateMutexA(nullptr, FALSE, name.c_str());
  const bool existed = probe != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (probe != nullptr) CloseHandle(probe);
  return existed;
}

bool SystemProbe::IsSet(const std::string& name) {
  if (UnderWine()) return Ask("state " + name) == "set";
  // Opens without creating, so an event that doesn't exist reads as not set. The wait of 0 ms
  // returns at once with the current state.
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
  const bool set = event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  if (event != nullptr) CloseHandle(event);
  return set;
}

std::string SystemProbe::SystemText(uint32_t code) {
  if (UnderWine()) {
    std::string text = Ask("message " + std::to_string(code));
    // An answer is a single line, so the helper sends line breaks as the four characters \r\n
    // written out; they become real ones again here.
    for (size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\r\n");
    return text;
  }
  char text[512] = "";
  // Ignoring inserts leaves placeholders such as %1 in the text, as no arguments are passed for
  // them. For an unknown code the text stays empty.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                 GetSystemDefaultLangID(), text, 511, nullptr);
  return text;
}

std::pair<int, int> SystemProbe::Screen() {
  // A fixed size outside Wine. Under Wine the answer holds width and height separated by a space,
  // and one that can't be read gives 0 by 0.
  if (!UnderWine()) return {1024, 768};
  std::istringstream size(Ask("screen"));
  std::pair<int, int> screen{0, 0};
  size >> screen.first >> screen.second;
  return screen;
}
