// The staged launcher crashing inside the detection library, letting a C++ exception go
// uncaught, or sent a signal while it waits: its crash reporter, installed among its static
// objects, leaves "LauncherCrash.log" beside it, whatever folder it was started from, and ends
// it with the exception code.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "crash/tests/report_reader.h"
#include "tests/e2e/InstallFolder.h"
#include "win32.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace {

using namespace report_layout;

std::vector<std::string> LinesOf(const std::string& path) {
  ReportLines split = SplitReportLines(FileBytes(path));
  EXPECT_TRUE(split.crLfEnded) << "every line ends in CR LF";
  return std::move(split.lines);
}

// The lines under each heading.
std::vector<ReportSection> SectionsOf(const std::vector<std::string>& lines) {
  std::vector<ReportSection> sections = SplitSections(lines, 0);
  if (!sections.empty() && sections[0].heading.empty()) sections.erase(sections.begin());
  return sections;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

TEST(CrashReport, CrashInsideTheDetectionLibraryIsReportedBesideTheLauncher) {
  InstallFolder folder;
  folder.WriteResults(SampleResults("meets-requirements.results") + "\n!crash Run\n");
  ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0xC0000005u) << "the exit code is the exception code";
  EXPECT_FALSE(folder.HasRecord()) << "the game was launched";

  const std::vector<std::string> lines = LinesOf(folder.File("LauncherCrash.log"));
  ASSERT_GE(lines.size(), 7u) << "no report beside the launcher";
  EXPECT_EQ(lines[2], "**  Crash Report for: Zerith Launcher ");
  const auto sections = SectionsOf(lines);
  std::vector<std::string> headings;
  for (const auto& section : sections) headings.push_back(section.heading);
  // IMAGEHLP.DLL is staged beside the launcher, so the walk is its own.
  ASSERT_EQ(headings,
            (std::vector<std::string>{"-- DESCRIPTION --", "-- EXCEPTION --", "-- MEMORY STATUS --",
                                      "-- MODULES LIST --", "-- STACK WALK 32--"}));
  ASSERT_FALSE(sections[0].lines.empty());
  EXPECT_EQ(sections[0].lines[0], "Access Violation: Attempt to write data at 0x00000000");
  std::smatch at;
  ASSERT_FALSE(sections[1].lines.empty());
  ASSERT_TRUE(std::regex_match(sections[1].lines[0], at, std::regex(kExceptionAt)));

  // The faulting instruction lies in the detection library, which the module list names.
  bool inLibrary = false;
  for (const std::string& line : sections[3].lines) {
    ReportModule module;
    ASSERT_TRUE(ParseModuleLine(line, module)) << line;
    const std::string& path = module.path;
    if (path.size() >= 13 && path.rfind("\\HwSurvey.dll") == path.size() - 13)
      inLibrary = inLibrary || module.Holds(Hex(at[1]));
  }
  EXPECT_TRUE(inLibrary) << "the exception address is not inside HwSurvey.dll";
  EXPECT_FALSE(sections[4].lines.empty()) << "no frame was walked";
}

// An exception of the standard library out of the detection library's release: the launcher
// releases the library in a destructor, which lets no exception out, so the C++ run-time calls
// std::terminate, and the crash reporter reports the uncaught exception before the game is
// started.
TEST(CrashReport, AnUncaughtStandardExceptionIsReportedWithTheCxxExceptionCode) {
  for (const char* kind : {"bad_alloc", "length_error"}) {
    SCOPED_TRACE(kind);
    InstallFolder folder;
    folder.WriteResults(SampleResults("meets-requirements.results") +
                        "\n!throw ReleaseApplication = " + kind + "\n");
    const ProgramRun run = folder.RunLauncher("run=0");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0xE06D7363u) << "the exit code is the C++ exception's code";
    EXPECT_FALSE(folder.HasRecord()) << "the game was launched";
    EXPECT_TRUE(folder.MessageBoxes().empty());
    const auto sections = SectionsOf(LinesOf(folder.File("LauncherCrash.log")));
    ASSERT_EQ(sections.size(), 5u) << "a report with every section";
    ASSERT_FALSE(sections[0].lines.empty());
    EXPECT_EQ(sections[0].lines[0], "Exception error 0xE06D7363");
    EXPECT_FALSE(sections[4].lines.empty()) << "no frame was walked";
  }
}

// Where the launcher does catch them: a standard exception out of the detection run is told as
// a detection error with its text, and the unanswered Yes/No box ends the launcher, no crash.
TEST(CrashReport, AStandardExceptionOutOfTheDetectionRunIsToldNotReported) {
  InstallFolder folder;
  folder.WriteResults(SampleResults("meets-requirements.results") +
                      "\n!throw Run = bad_alloc\n");
  const ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  EXPECT_NE(run.exitCode, 0xE06D7363u);
  EXPECT_FALSE(folder.HasRecord());
  const std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], ShownText("STR_DETECT_ERROR", "std::bad_alloc") + "\n" +
                                  ShownText("STR_ASK_LAUNCH_GAME_ANYWAY"));
  EXPECT_EQ(boxes[0]["answer"], "NO");
  EXPECT_FALSE(FileExists(folder.File("LauncherCrash.log")));
}

// The folder the launcher is started from: InstallFolder starts it from the system's temporary
// folder, which TMPDIR names. A fresh folder of this test's own while the object lives.
class StartFolder {
 public:
  StartFolder() {
    const char* previous = getenv("TMPDIR");
    hadPrevious_ = previous != nullptr;
    if (previous) previous_ = previous;
    char pattern[] = "/tmp/zrt-start-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~StartFolder() {
    if (hadPrevious_) setenv("TMPDIR", previous_.c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StartFolder(const StartFolder&) = delete;
  StartFolder& operator=(const StartFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// A "LauncherCrash.log" in the folder the player started from is not the launcher's: it is
// neither deleted at start-up nor replaced at a crash, whose report goes beside the launcher.
TEST(CrashReport, StartedFromAnotherFolderTheReportIsTheInstallFoldersAlone) {
  const std::string foreign = "the player's own file of that name\n";
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash" : "normal run");
    InstallFolder folder;  // before TMPDIR changes: the copy lives in the usual place
    StartFolder start;
    std::ofstream(start.File("LauncherCrash.log"), std::ios::binary) << foreign;
    std::ofstream(folder.File("LauncherCrash.log"), std::ios::binary) << "an old report\n";
    if (crash) folder.WriteResults(SampleResults("meets-requirements.results") + "\n!crash Run\n");
    const ProgramRun run = folder.RunLauncher("run=0");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(FileBytes(start.File("LauncherCrash.log")), foreign);
    if (!crash) {
      EXPECT_EQ(run.exitCode, 0u);
      EXPECT_FALSE(FileExists(folder.File("LauncherCrash.log"))) << "the old report stays";
      continue;
    }
    EXPECT_EQ(run.exitCode, 0xC0000005u);
    const std::vector<std::string> lines = LinesOf(folder.File("LauncherCrash.log"));
    ASSERT_GE(lines.size(), 7u) << "no report beside the launcher";
    EXPECT_EQ(lines[2], "**  Crash Report for: Zerith Launcher ");
  }
}

// The processes running the program at path (this test's own children only: the path is in
// the test's fresh folder).
std::vector<pid_t> ProcessesOf(const std::string& path) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    char target[4096];
    const std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, length) == path) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

struct SignalledRun {
  ProgramRun run;
  std::vector<ReportSection> sections;
};

// Starts the launcher, waits until it has started the game and waits in its message loop and
// launch thread, sends it the signal and reads its report.
SignalledRun SignalIdleLauncher(const InstallFolder& folder, int signal) {
  SignalledRun result;
  std::thread launcher([&] { result.run = folder.RunLauncher("run=60000", 60000); });
  const bool started = folder.WaitForRecord(30000);
  Sleep(300);  // the launcher is past its start-up steps, waiting
  const std::vector<pid_t> launchers = ProcessesOf(folder.File("ZRTLauncher"));
  EXPECT_TRUE(started);
  EXPECT_EQ(launchers.size(), 1u);
  for (pid_t pid : launchers) kill(pid, signal);
  launcher.join();
  for (pid_t pid : ProcessesOf(folder.File("ZRT.exe"))) kill(pid, SIGKILL);
  result.sections = SectionsOf(LinesOf(folder.File("LauncherCrash.log")));
  return result;
}

std::vector<ReportModule> ModulesOf(const std::vector<std::string>& lines) {
  std::vector<ReportModule> modules;
  for (const std::string& line : lines) {
    ReportModule module;
    if (ParseModuleLine(line, module)) modules.push_back(module);
  }
  return modules;
}

// The first address of each walk line: the program counter (image help) or the return address.
std::vector<DWORD> WalkAddresses(const std::vector<std::string>& lines) {
  std::vector<DWORD> addresses;
  const std::regex address(R"(Address: 0x([0-9A-F]{8}).*)");
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, address)) addresses.push_back(Hex(m[1]));
    else ADD_FAILURE() << line;
  }
  return addresses;
}

TEST(CrashReport, IdleLauncherKilledWithSegvReportsAStackWalkThroughItsOwnCode) {
  // The signal mostly finds a thread in a system call, with its program counter in the
  // kernel's system-call entry: repeated, so that this case comes up for both walks.
  struct Case { bool withImageHelp; const char* walk; };
  const Case cases[] = {{true, "-- STACK WALK 32--"}, {false, "-- STACK WALK MANUAL--"}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(std::string(c.walk) + " trial " + std::to_string(trial));
      InstallFolder folder;
      if (!c.withImageHelp) folder.Remove("IMAGEHLP.DLL");
      const SignalledRun signalled = SignalIdleLauncher(folder, SIGSEGV);
      ASSERT_TRUE(signalled.run.ended);
      EXPECT_EQ(signalled.run.exitCode, 0xC0000005u);
      const auto& sections = signalled.sections;
      ASSERT_EQ(sections.size(), 5u) << "a report with every section";
      ASSERT_FALSE(sections[0].lines.empty());
      EXPECT_EQ(sections[0].lines[0], "Access Violation: no faulting address")
          << "a signal from kill has no fault address";
      EXPECT_EQ(sections[4].heading, c.walk);
      const std::vector<ReportModule> modules = ModulesOf(sections[3].lines);
      ASSERT_FALSE(modules.empty());
      EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const ReportModule& m) {
        return m.path == "linux-gate.so.1";
      })) << "the kernel's system-call entry is a module";
      const std::vector<DWORD> walk = WalkAddresses(sections[4].lines);
      EXPECT_GE(walk.size(), 3u) << "the walk gets past the system call";
      const ReportModule& launcher = modules[0];
      EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [&](DWORD address) {
        return launcher.Holds(address);
      })) << "the walk reaches the launcher's own code";
    }
  }
}

TEST(CrashReport, SignalsFromAnotherProcessNameNoAddressAndGiveTheParentsCode) {
  struct Case { int signal; DWORD code; const char* description; };
  const Case cases[] = {
      {SIGFPE, 0xC0000094, "Integer Division by zero"},
      {SIGBUS, 0xC0000005, "Access Violation: no faulting address"},
      {SIGILL, 0xC000001D, "Illegal instruction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    InstallFolder folder;
    const SignalledRun signalled = SignalIdleLauncher(folder, c.signal);
    ASSERT_TRUE(signalled.run.ended);
    EXPECT_EQ(signalled.run.exitCode, c.code) << "as when the signal kills a process outright";
    ASSERT_FALSE(signalled.sections.empty());
    ASSERT_FALSE(signalled.sections[0].lines.empty());
    EXPECT_EQ(signalled.sections[0].lines[0], c.description);
  }
}

}  // namespace
