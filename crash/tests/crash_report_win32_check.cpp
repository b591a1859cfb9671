// crash_report_win32_check.exe <crash_child.exe> [<install folder>]
// (IMAGEHLP.DLL beside crash_child.exe: a library of that name without the walk's entry points)
//
// The Windows build's check of the crash report, run under Wine: it starts the crash child in
// every way it can crash, each in a folder of its own, and checks the exit code (the exception
// code, all 32 bits) and the report line by line against the layout the Linux tests pin
// (report_layout.h), the stack walk being the system's IMAGEHLP.DLL's. Given the install
// folder, it also crashes the launcher itself inside the detection library and checks its
// "LauncherCrash.log". One line per case ("ok" or "FAIL" with the reasons); the exit code is
// the number of failed cases.
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "crash/tests/report_reader.h"

namespace fs = std::filesystem;
using namespace report_layout;

namespace {

constexpr DWORD kChildTimeout = 120000;
const char kChildReport[] = "ChildCrash.log";

// The reasons a case failed; empty when it passed.
class Findings {
 public:
  void Expect(bool condition, const std::string& what) {
    if (!condition) reasons_.push_back(what);
  }
  bool Passed() const { return reasons_.empty(); }
  std::string Text() const {
    std::string text;
    for (const std::string& reason : reasons_) text += "\n    " + reason;
    return text;
  }

 private:
  std::vector<std::string> reasons_;
};

std::string HexText(DWORD value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

// Runs the command line in folder with the environment's variables set as given ("NAME=value"
// each); the exit code, or 0xFFFFFFFF when the program did not start or did not end.
DWORD Run(const fs::path& program, std::string commandLine, const fs::path& folder,
          const std::vector<std::string>& variables) {
  for (const std::string& variable : variables) {
    const size_t equals = variable.find('=');
    SetEnvironmentVariableA(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  DWORD exitCode = 0xFFFFFFFF;
  if (CreateProcessA(program.string().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                     nullptr, folder.string().c_str(), &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, kChildTimeout) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &exitCode);
    else
      TerminateProcess(process.hProcess, exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  for (const std::string& variable : variables)
    SetEnvironmentVariableA(variable.substr(0, variable.find('=')).c_str(), nullptr);
  return exitCode;
}

std::vector<std::string> SplitLines(const std::string& text, Findings& findings) {
  ReportLines split = SplitReportLines(text);
  findings.Expect(split.crLfEnded, "every line ends in CR LF");
  return std::move(split.lines);
}

struct Frame {
  DWORD address, returnAddress, frame, stack;
};

struct ParsedReport {
  std::vector<std::string> headings;
  std::vector<DWORD> manualWalk;
  std::string description;
  DWORD threadId = 0, exceptionAt = 0, ebp = 0, eip = 0, esp = 0;
  std::vector<ReportModule> modules;
  std::vector<Frame> walk;
};

void CheckHeader(const std::vector<std::string>& lines, const std::string& title,
                 const fs::path& program, Findings& findings) {
  if (lines.size() < 7) return findings.Expect(false, "a header of seven lines");
  findings.Expect(lines[0] == kAsterisks && lines[6] == kAsterisks, "the asterisk lines");
  findings.Expect(lines[1] == "**", "line 2: " + lines[1]);
  findings.Expect(lines[2] == "**  Crash Report for: " + title + " ", "title: " + lines[2]);
  findings.Expect(std::regex_match(lines[3], std::regex(kDate)), "date: " + lines[3]);
  findings.Expect(lines[4] == "**  Executable Size:  " + WithCommas(fs::file_size(program)),
                  "size: " + lines[4]);
  findings.Expect(std::regex_match(lines[5], std::regex(kExecutableTime)), "time: " + lines[5]);
}

// Checks every line's shape and gathers the figures the cases compare.
ParsedReport ParseReport(const std::string& report, const std::string& title,
                         const fs::path& program, Findings& findings,
                         const char* walk = kWalkImageHelp) {
  ParsedReport parsed;
  const std::vector<std::string> lines = SplitLines(report, findings);
  CheckHeader(lines, title, program, findings);
  std::string section;
  std::map<std::string, size_t> lineCounts;
  std::smatch m;
  ReportModule module;
  for (size_t i = 7; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    findings.Expect(line.size() <= 253, "a line of at most 253 characters: " + line);
    if (HeadingAt(lines, i)) {
      section = lines[i + 1];
      parsed.headings.push_back(section);
      i += 2;
      continue;
    }
    ++lineCounts[section];
    // The line has the shape of one of its section's lines (m holds its parts).
    const auto is = [&](const char* heading, const std::string& pattern) {
      return section == heading && std::regex_match(line, m, std::regex(pattern));
    };
    if (section == kDescriptionHeading && parsed.description.empty()) {
      parsed.description = line;
    } else if (is(kDescriptionHeading, kThread)) {
      parsed.threadId = Hex(m[1]);
      findings.Expect(std::to_string(parsed.threadId) == m[2].str(), "thread in decimal: " + line);
    } else if (is(kExceptionHeading, kExceptionAt)) {
      parsed.exceptionAt = Hex(m[1]);
    } else if (is(kExceptionHeading, kControlRegisters)) {
      parsed.ebp = Hex(m[1]);
      parsed.eip = Hex(m[2]);
      parsed.esp = Hex(m[3]);
    } else if (is(kMemoryHeading, kMemoryLoad)) {
      findings.Expect(m[1].length() == 15 && std::stoi(m[1]) <= 100, "memory load: " + line);
    } else if (section == kModulesHeading && ParseModuleLine(line, module)) {
      findings.Expect(module.sizeColumns >= 10, "size in 10 columns: " + line);
      parsed.modules.push_back(module);
    } else if (is(kWalkManual, kManualFrame)) {
      parsed.manualWalk.push_back(Hex(m[1]));
    } else if (is(kWalkImageHelp, kImageHelpFrame)) {
      parsed.walk.push_back({Hex(m[1]), Hex(m[2]), Hex(m[3]), Hex(m[4])});
    } else if (!is(kExceptionHeading, kIntegerRegisters) && !is(kMemoryHeading, kMemoryVirtual)) {
      findings.Expect(false, "a line out of place in \"" + section + "\": " + line);
    }
  }
  const std::vector<std::string> order = {kDescriptionHeading, kExceptionHeading, kMemoryHeading,
                                          kModulesHeading, walk};
  findings.Expect(parsed.headings == order,
                  std::string("the sections in order, ") + walk + " last");
  findings.Expect(lineCounts[kDescriptionHeading] == 2 && lineCounts[kExceptionHeading] == 3 &&
                      lineCounts[kMemoryHeading] == 2,
                  "two description lines, three exception lines, two memory lines");
  findings.Expect(parsed.exceptionAt == parsed.eip, "the exception address is EIP");
  findings.Expect(parsed.modules.size() >= 3, "the module list");
  if (!parsed.modules.empty())
    findings.Expect(parsed.modules[0].path == program.string(),
                    "the executable first: " + parsed.modules[0].path);
  size_t headers = 0;
  for (size_t at = 0; (at = report.find("Crash Report for", at)) != std::string::npos; ++at)
    ++headers;
  findings.Expect(headers == 1, "one report");
  return parsed;
}

// Where the walk must reach the program's own code.
enum class Caller { kInnermost, kSomewhere };

void CheckWalk(const ParsedReport& parsed, Caller caller, Findings& findings) {
  const std::vector<Frame>& walk = parsed.walk;
  if (walk.size() < 2) return findings.Expect(false, "a walk of two frames at least");
  findings.Expect(walk[0].address == parsed.eip && walk[0].frame == parsed.ebp &&
                      walk[0].stack == parsed.esp,
                  "the walk starts at the context's EIP, EBP and ESP");
  for (size_t i = 1; i < walk.size(); ++i) {
    findings.Expect(walk[i].address == walk[i - 1].returnAddress,
                    "frame " + std::to_string(i) + " runs at its callee's return address");
    findings.Expect(walk[i].frame > walk[i - 1].frame,
                    "frame " + std::to_string(i) + " climbs the stack");
  }
  const ReportModule& program = parsed.modules.at(0);
  if (caller == Caller::kInnermost)
    findings.Expect(program.Holds(walk[0].returnAddress), "the innermost caller is the program's");
  else
    findings.Expect(std::any_of(walk.begin(), walk.end(),
                                [&](const Frame& f) { return program.Holds(f.address); }),
                    "the walk reaches the program's own code");
}

// The module of the faulting instruction, by the report's own list.
std::string ModuleAt(const ParsedReport& parsed, DWORD address) {
  for (const ReportModule& module : parsed.modules)
    if (module.Holds(address)) return fs::path(module.path).filename().string();
  return "";
}

DWORD MainThreadId(const fs::path& folder) {
  const std::string text = FileBytes(folder / "MainThread.txt");
  return text.empty() ? 0 : static_cast<DWORD>(std::stoul(text));
}

struct ChildCase {
  const char* scenario;
  DWORD code;
  const char* description;  // null: no report is written
  Caller caller;
  const char* faultingModule;  // the module of the faulting instruction, when not the child's
};

const char kUncaughtCxx[] = "Exception error 0xE06D7363";
const char kWriteAtZero[] = "Access Violation: Attempt to write data at 0x00000000";

const ChildCase kChildCases[] = {
    {"write", 0xC0000005, kWriteAtZero, Caller::kInnermost, nullptr},
    {"read", 0xC0000005, "Access Violation: Attempt to read data at 0x00000010",
     Caller::kInnermost, nullptr},
    {"illegal", 0xC000001D, "Illegal instruction", Caller::kInnermost, nullptr},
    {"divide", 0xC0000094, "Integer Division by zero", Caller::kInnermost, nullptr},
    {"library", 0xC0000005, "Access Violation: Attempt to read data at 0x00000010",
     Caller::kSomewhere, "msvcrt.dll"},
    {"raise", 0xE0C0FFEE, "Exception error 0xE0C0FFEE", Caller::kInnermost, "kernelbase.dll"},
    {"overflow", 0xC00000FD, "Stack overflow", Caller::kInnermost, nullptr},
    {"thread", 0xC0000005, kWriteAtZero, Caller::kInnermost, nullptr},
    {"two-threads", 0xC0000005, kWriteAtZero, Caller::kInnermost, nullptr},
    {"throw", 0xE06D7363, kUncaughtCxx, Caller::kSomewhere, "kernelbase.dll"},
    {"throw-thread", 0xE06D7363, kUncaughtCxx, Caller::kSomewhere, "kernelbase.dll"},
    {"terminate", 0xE06D7363, kUncaughtCxx, Caller::kSomewhere, "kernelbase.dll"},
    {"none", 0, nullptr, Caller::kSomewhere, nullptr},
};

bool SameName(const std::string& a, const std::string& b) { return Lowered(a) == Lowered(b); }

void CheckChildCase(const ChildCase& c, const fs::path& child, const fs::path& root,
                    Findings& findings) {
  const fs::path folder = root / c.scenario;
  fs::create_directories(folder);
  const fs::path program = folder / "crash_child.exe";
  fs::copy_file(child, program, fs::copy_options::overwrite_existing);
  std::ofstream(folder / kChildReport) << "an old report";  // deleted at start-up
  const DWORD code = Run(program, std::string("crash_child ") + c.scenario, folder, {});
  findings.Expect(code == c.code, "exit code " + HexText(code) + ", not " + HexText(c.code));
  const bool written = fs::exists(folder / kChildReport);
  if (!c.description) return findings.Expect(!written, "the old report is deleted, none written");
  if (!written) return findings.Expect(false, "a report");
  const ParsedReport parsed =
      ParseReport(FileBytes(folder / kChildReport), "Crash Child", program, findings);
  findings.Expect(parsed.description == c.description, "description: " + parsed.description);
  const bool onThread = std::string(c.scenario).find("thread") != std::string::npos;
  findings.Expect((parsed.threadId != MainThreadId(folder)) == onThread,
                  "the crashing thread is named");
  CheckWalk(parsed, c.caller, findings);
  const std::string faulting = ModuleAt(parsed, parsed.eip);
  findings.Expect(SameName(faulting, c.faultingModule ? c.faultingModule : "crash_child.exe"),
                  "the fault is in " + faulting);
}

// A report that cannot be created (a folder bears its name): none, and the same exit code.
void CheckUncreatableReport(const fs::path& child, const fs::path& root, Findings& findings) {
  const fs::path folder = root / "uncreatable";
  fs::create_directories(folder / kChildReport);
  const fs::path program = folder / "crash_child.exe";
  fs::copy_file(child, program, fs::copy_options::overwrite_existing);
  const DWORD code = Run(program, "crash_child write", folder, {});
  findings.Expect(code == 0xC0000005, "exit code " + HexText(code));
  findings.Expect(fs::is_directory(folder / kChildReport) && fs::is_empty(folder / kChildReport),
                  "no report");
}

// Without the image-help library's walk (a library of its name without the entry points is
// loaded from the program's folder instead of the system's: run-win32-check tells Wine to
// prefer such a library), the reporter follows
// the frame chain itself, reading the stack through ReadProcessMemory: from the child's frame,
// and from a library's code that keeps no frame pointer.
void CheckManualWalk(const char* scenario, const fs::path& child, const fs::path& stub,
                     const fs::path& root, Findings& findings) {
  const fs::path folder = root / (std::string("manual-") + scenario);
  fs::create_directories(folder);
  const fs::path program = folder / "crash_child.exe";
  fs::copy_file(child, program, fs::copy_options::overwrite_existing);
  fs::copy_file(stub, folder / "IMAGEHLP.DLL", fs::copy_options::overwrite_existing);
  const DWORD code = Run(program, std::string("crash_child ") + scenario, folder,
                         {});
  findings.Expect(code == 0xC0000005, "exit code " + HexText(code));
  if (!fs::exists(folder / kChildReport)) return findings.Expect(false, "a report");
  const ParsedReport parsed = ParseReport(FileBytes(folder / kChildReport), "Crash Child", program,
                                          findings, kWalkManual);
  const std::vector<DWORD>& walk = parsed.manualWalk;
  findings.Expect(!walk.empty() && walk.size() <= 50, "a walk of one to fifty addresses");
  if (walk.empty() || parsed.modules.empty()) return;
  const ReportModule& own = parsed.modules[0];
  findings.Expect(own.Holds(walk[0]), "the innermost caller is the child's own code");
}

struct LauncherCase {
  const char* name;
  const char* results;  // the detection library's results file
  DWORD code;
  const char* description;  // the description line begins so
  const char* faultingModule;
};

// The launcher itself, its detection library crashing: the report beside the launcher, its walk
// from the library's frames, or the system's, into the launcher's own.
const LauncherCase kLauncherCases[] = {
    {"launcher, a fault in the detection run", "!crash Run\n", 0xC0000005,
     "Access Violation: Attempt to ", "HwSurvey.dll"},
    {"launcher, an exception out of the library's release",
     "!throw ReleaseApplication = bad_alloc\n", 0xE06D7363, kUncaughtCxx, "kernelbase.dll"},
};

void CheckLauncherCase(const LauncherCase& c, const fs::path& install, const fs::path& folder,
                       Findings& findings) {
  fs::copy(install, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream(folder / "results.txt") << c.results;
  std::ofstream(folder / "answers.txt");  // no answers: every box and dialog as if unscripted
  const fs::path launcher = folder / "ZRTLauncher.exe";
  const DWORD code = Run(launcher, "ZRTLauncher.exe", folder,
                         {"HWSURVEY_RESULTS=" + (folder / "results.txt").string(),
                          "ZRT_UI_SCRIPT=" + (folder / "answers.txt").string()});
  findings.Expect(code == c.code, "exit code " + HexText(code) + ", not " + HexText(c.code));
  const fs::path report = folder / "LauncherCrash.log";
  if (!fs::exists(report)) return findings.Expect(false, "LauncherCrash.log");
  const ParsedReport parsed = ParseReport(FileBytes(report), "Zerith Launcher", launcher, findings);
  findings.Expect(parsed.description.rfind(c.description, 0) == 0,
                  "description: " + parsed.description);
  CheckWalk(parsed, Caller::kSomewhere, findings);
  const std::string faulting = ModuleAt(parsed, parsed.eip);
  findings.Expect(SameName(faulting, c.faultingModule), "the fault is in " + faulting);
}

int Report(const char* name, const Findings& findings) {
  printf("%s %s%s\n", findings.Passed() ? "ok  " : "FAIL", name, findings.Text().c_str());
  fflush(stdout);
  return findings.Passed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: crash_report_win32_check <crash_child.exe> [<install folder>]\n");
    return 125;
  }
  const fs::path child = fs::absolute(argv[1]);
  const fs::path root = fs::temp_directory_path() /
                        ("zrt_crash_check_" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root);
  int failed = 0;
  for (const ChildCase& c : kChildCases) {
    Findings findings;
    CheckChildCase(c, child, root, findings);
    failed += Report(c.scenario, findings);
  }
  const fs::path stub = child.parent_path() / "IMAGEHLP.DLL";
  for (const char* scenario : {"write", "library"}) {
    Findings findings;
    CheckManualWalk(scenario, child, stub, root, findings);
    failed += Report((std::string("manual walk, ") + scenario).c_str(), findings);
  }
  Findings uncreatable;
  CheckUncreatableReport(child, root, uncreatable);
  failed += Report("uncreatable", uncreatable);
  for (size_t i = 0; argc > 2 && i < sizeof kLauncherCases / sizeof kLauncherCases[0]; ++i) {
    Findings findings;
    CheckLauncherCase(kLauncherCases[i], fs::absolute(argv[2]),
                      root / ("launcher" + std::to_string(i)), findings);
    failed += Report(kLauncherCases[i].name, findings);
  }
  if (failed == 0) fs::remove_all(root);
  return failed;
}
