// Children that install the reporter and crash: each leaves a report whose sections parse line
// by line, and ends with the exception code as exit code, read through the layer.
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "crash/tests/report_reader.h"

namespace fs = std::filesystem;

namespace {

// In milliseconds, so two minutes: a child that hangs fails the wait in RunChild instead of
// blocking the test run for good.
constexpr DWORD kChildTimeout = 120000;
const char kReportName[] = "ChildCrash.log";
using namespace report_layout;

// The report names modules with backslashes while the paths built here use '/', so a path is
// converted before it is compared with a module line.
std::string WindowsPath(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// An empty report text can mean either no file or an empty file; reportExists tells the two apart.
struct ChildResult {
  DWORD exitCode;
  std::string report;  // empty when none was written
  bool reportExists;
};

// Runs the child in folder with its program at program; its report is read beside the
// program, wherever it was started.
ChildResult RunChild(const fs::path& program, const fs::path& folder, const std::string& scenario) {
  // crash_child.cpp takes whatever follows the last space as its scenario, so the scenario has to
  // end the command line.
  std::string commandLine = "crash_child " + scenario;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const std::string programText = program.string(), folderText = folder.string();
  EXPECT_TRUE(CreateProcessA(programText.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                             nullptr, folderText.c_str(), &startup, &process))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(process.hProcess, kChildTimeout), WAIT_OBJECT_0);
  ChildResult result = {};
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &result.exitCode));
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Looked for beside the program and not in folder: tests that start the child elsewhere depend
  // on this difference.
  const fs::path report = program.parent_path() / kReportName;
  result.reportExists = fs::is_regular_file(report);
  if (result.reportExists) result.report = FileBytes(report);
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  ReportLines split = SplitReportLines(text);
  EXPECT_TRUE(split.crLfEnded) << "every line ends in CR LF";
  // A member of a local object is not moved by a plain return, so the move is spelled out to avoid
  // copying every line.
  return std::move(split.lines);
}

// The report after its header: heading -> lines, and the headings in order.
struct Sections {
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::string>> lines;
};

// Groups the lines from index from onwards under their headings. A section with an empty heading
// holds lines that came before the first one, and each of those is reported as a failure.
Sections ParseSections(const std::vector<std::string>& lines, size_t from) {
  Sections sections;
  for (const ReportSection& section : SplitSections(lines, from)) {
    if (section.heading.empty()) {
      for (const std::string& line : section.lines)
        ADD_FAILURE() << "a line before the first heading: " << line;
      continue;
    }
    // A heading that occurs twice is listed twice here although its lines are merged under one key
    // below, so the comparison of the order in ParseReport still notices it.
    sections.order.push_back(section.heading);
    std::vector<std::string>& into = sections.lines[section.heading];
    into.insert(into.end(), section.lines.begin(), section.lines.end());
  }
  return sections;
}

// Figures stay 0 when their line did not parse; ParseReport has then already recorded a failure,
// so a 0 is not mistaken for a reported value.
struct ParsedReport {
  std::vector<std::string> header;
  Sections sections;
  DWORD threadId = 0;
  DWORD eip = 0, ebp = 0, esp = 0;
  std::vector<ReportModule> modules;
};

void CheckHeader(const std::vector<std::string>& lines, const fs::path& program) {
  // A failed ASSERT leaves only this function, so ParseReport has to test the number of lines
  // again before it goes on.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], kAsterisks);
  EXPECT_EQ(lines[1], "**");
  EXPECT_EQ(lines[2], "**  Crash Report for: Crash Child ");
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(kDate)))
      << lines[3];
  EXPECT_EQ(lines[4], "**  Executable Size:  " + WithCommas(fs::file_size(program)));
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(kExecutableTime)))
      << lines[5];
  EXPECT_EQ(lines[6], kAsterisks);
}

// Checks every section's shape and gathers the figures the cases compare.
ParsedReport ParseReport(const std::string& report, const fs::path& program, const char* walk) {
  // This function uses EXPECT and ADD_FAILURE because the ASSERT macros cannot be used where a
  // value is returned. What could be parsed is therefore returned even after a failure, and
  // callers check what they need from it.
  ParsedReport parsed;
  const std::vector<std::string> lines = SplitLines(report);
  CheckHeader(lines, program);
  if (lines.size() < 7) return parsed;
  parsed.sections = ParseSections(lines, 7);
  // The expected walk heading comes last, so a report made with the other kind of walk fails here.
  const std::vector<std::string> order = {kDescriptionHeading, kExceptionHeading, kMemoryHeading,
                                          kModulesHeading, walk};
  EXPECT_EQ(parsed.sections.order, order);
  // Indexing creates an empty entry for a missing section, so the size checks below fail cleanly
  // instead of throwing. References into a std::map stay valid while other entries are added, so
  // the ones taken below can be kept.
  auto& s = parsed.sections.lines;

  std::smatch m;
  const auto& description = s[kDescriptionHeading];
  EXPECT_EQ(description.size(), 2u);
  if (description.size() == 2 &&
      std::regex_match(description[1], m, std::regex(kThread))) {
    parsed.threadId = Hex(m[1]);
    // The line gives the thread id twice, in hexadecimal and in decimal, and both must be the same
    // number.
    EXPECT_EQ(std::to_string(parsed.threadId), m[2].str());
  } else {
    ADD_FAILURE() << "thread line";
  }

  const auto& exception = s[kExceptionHeading];
  EXPECT_EQ(exception.size(), 3u);
  if (exception.size() == 3) {
    std::smatch at, control;
    EXPECT_TRUE(std::regex_match(exception[0], at, std::regex(kExceptionAt)));
    EXPECT_TRUE(std::regex_match(exception[1], std::regex(kIntegerRegisters)))
        << exception[1];
    if (std::regex_match(exception[2], control, std::regex(kControlRegisters))) {
      parsed.ebp = Hex(control[1]);
      parsed.eip = Hex(control[2]);
      parsed.esp = Hex(control[3]);
      // A successful match holds the whole text and one group, hence 2; after a failed match the
      // size is 0 and at[1] would mean nothing.
      if (at.size() == 2) {
        EXPECT_EQ(Hex(at[1]), parsed.eip) << "the exception address is EIP";
      }
    } else {
      ADD_FAILURE() << exception[2];
    }
  }

  const auto& memory = s[kMemoryHeading];
  EXPECT_EQ(memory.size(), 2u);
  if (memory.size() == 2) {
    std::smatch load;
    EXPECT_TRUE(std::regex_match(memory[0], load, std::regex(kMemoryLoad))) << memory[0];
    EXPECT_TRUE(std::regex_match(memory[1], std::regex(kMemoryVirtual))) << memory[1];
    if (load.size() == 4) {
      EXPECT_EQ(load[1].length(), 15) << "right-aligned in 15 columns";
      // std::stoi skips the blanks that pad the number to its 15 columns.
      EXPECT_LE(std::stoi(load[1]), 100);
    }
  }

  for (const std::string& line : s[kModulesHeading]) {
    ReportModule module;
    if (!ParseModuleLine(line, module)) {
      ADD_FAILURE() << line;
      continue;
    }
    EXPECT_GE(module.sizeColumns, 10u);
    parsed.modules.push_back(module);
  }
  EXPECT_GE(parsed.modules.size(), 3u);
  if (!parsed.modules.empty()) {
    // The first module has to be the program itself: the tests rely on this when they ask InModule
    // about module 0 to learn whether an address lies in the child's own code.
    EXPECT_EQ(parsed.modules[0].path, WindowsPath(program));
  }
  // 253 characters, CR LF and a terminating zero fill the reporter's 256-byte line buffer.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 253u) << line;
  return parsed;
}

// Return addresses of the manual walk, innermost first as the report lists them. A missing section
// gives an empty list, which the caller has to reject before it looks at the first address.
std::vector<DWORD> ManualWalk(const ParsedReport& parsed) {
  std::vector<DWORD> addresses;
  auto it = parsed.sections.lines.find(kWalkManual);
  if (it == parsed.sections.lines.end()) return addresses;
  for (const std::string& line : it->second) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex(kManualFrame)))
      addresses.push_back(Hex(m[1]));
    else
      ADD_FAILURE() << line;
  }
  return addresses;
}

// An index beyond the parsed modules answers false, so a report whose module list failed to parse
// cannot cause a read past the end.
bool InModule(const ParsedReport& parsed, size_t module, DWORD address) {
  return module < parsed.modules.size() && parsed.modules[module].Holds(address);
}

// The child writes this file to its current directory before it crashes, so folder must be the one
// it was started in. An empty file gives 0, since std::stoul throws on empty text.
DWORD MainThreadId(const fs::path& folder) {
  const std::string text = FileBytes(folder / "MainThread.txt");
  return text.empty() ? 0 : static_cast<DWORD>(std::stoul(text));
}

size_t ReportHeaders(const std::string& report) {
  size_t headers = 0;
  // The step of one moves past the start of the last hit; without it, find would return the same
  // place forever.
  for (size_t at = 0; (at = report.find("Crash Report for", at)) != std::string::npos; ++at)
    ++headers;
  return headers;
}

// Gives each test a folder of its own, named after the process id and the test, so that test
// programs running side by side do not share reports.
class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("zrt_crash_" + std::to_string(GetCurrentProcessId()) + "_" + test->name());
    // A failed test leaves its folder behind and process ids are used again, so a folder of this
    // name may still hold old files.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // After a failure the folder stays, so that the report can be looked at.
    if (!HasFailure()) fs::remove_all(folder_);
  }
  // A copy of the child in the test's folder, with IMAGEHLP.DLL beside it when asked.
  fs::path PlaceChild(const fs::path& folder, bool withImageHelp,
                      const fs::path& child = ZRT_CRASH_CHILD) {
    fs::create_directories(folder);
    const fs::path program = folder / child.filename();
    fs::copy_file(child, program, fs::copy_options::overwrite_existing);
    // Unlike the program's copy, this one does not overwrite and throws when the file exists, so a
    // folder can be given the library only once.
    if (withImageHelp) fs::copy_file(ZRT_IMAGEHLP_DLL, folder / "IMAGEHLP.DLL");
    return program;
  }
  fs::path folder_;
};

// One way to crash and what its report must show; code is expected both as the child's exit code
// and, through description, in the report's text.
struct CrashCase {
  const char* scenario;
  DWORD code;
  const char* description;
  // A fault in the child's own code has its caller there; std::terminate runs in the C++
  // library, whose frames come first, and a fault in the C library has its frames first too.
  bool innermostCallerInChild;
};

// Shared by the throw, throw-thread and terminate cases: a bare std::terminate with no exception
// in flight has to be reported just like an exception that nothing caught.
const char kUncaughtCxx[] = "Exception error 0xE06D7363";

// Each name must match an entry of scenarios in crash_child.cpp exactly, as the child ends with 3
// for an unknown one. The child's "none" is absent because it does not crash and so leaves no
// report.
const CrashCase kCrashCases[] = {
    {"write", 0xC0000005, "Access Violation: Attempt to write data at 0x00000000", true},
    {"read", 0xC0000005, "Access Violation: Attempt to read data at 0x00000010", true},
    {"illegal", 0xC000001D, "Illegal instruction", true},
    {"divide", 0xC0000094, "Integer Division by zero", true},
    {"library", 0xC0000005, "Access Violation: Attempt to read data at 0x00000010", false},
    {"raise", 0xE0C0FFEE, "Exception error 0xE0C0FFEE", true},
    {"overflow", 0xC00000FD, "Stack overflow", true},
    {"thread", 0xC0000005, "Access Violation: Attempt to write data at 0x00000000", true},
    {"two-threads", 0xC0000005, "Access Violation: Attempt to write data at 0x00000000", true},
    {"throw", 0xE06D7363, kUncaughtCxx, false},
    {"throw-thread", 0xE06D7363, kUncaughtCxx, false},
    {"terminate", 0xE06D7363, kUncaughtCxx, false},
};

TEST_F(CrashReportTest, EveryCrashLeavesAWellFormedReportAndItsCodeAsExitCode) {
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.scenario);
    // A folder for each scenario keeps one child's report and thread id from being taken for
    // another's. It is also the child's current directory, which is where MainThreadId looks.
    const fs::path folder = folder_ / c.scenario;
    const fs::path program = PlaceChild(folder, false);
    const ChildResult result = RunChild(program, folder, c.scenario);
    EXPECT_EQ(result.exitCode, c.code);
    ASSERT_TRUE(result.reportExists);
    const ParsedReport parsed = ParseReport(result.report, program, kWalkManual);
    const auto& description = parsed.sections.lines.at(kDescriptionHeading);
    if (!description.empty()) {
      EXPECT_EQ(description[0], c.description);
    }

    const DWORD mainThread = MainThreadId(folder);
    const bool onThread = std::string(c.scenario).find("thread") != std::string::npos;
    // Checked both ways: "thread", "two-threads" and "throw-thread" must name a thread other than
    // the main one, and the remaining scenarios must name the main thread.
    EXPECT_EQ(parsed.threadId != mainThread, onThread) << "the crashing thread is named";

    const std::vector<DWORD> walk = ManualWalk(parsed);
    ASSERT_FALSE(walk.empty());
    EXPECT_LE(walk.size(), 50u);
    if (std::string(c.scenario) == "overflow") {
      // Recurse goes far deeper than the walk's limit, so the walk must stop at exactly
      // kManualWalkDepth entries, neither earlier nor later.
      EXPECT_EQ(walk.size(), 50u) << "a chain longer than fifty frames";
    }
    if (c.innermostCallerInChild) {
      // Each of these crash sites is called from the child's own code, so the first return address
      // must lie in module 0. A walk that skipped a frame or started in the wrong place could miss
      // it.
      EXPECT_TRUE(InModule(parsed, 0, walk[0])) << "the innermost caller is in the child";
    } else {
      EXPECT_TRUE(std::any_of(walk.begin(), walk.end(),
                              [&](DWORD address) { return InModule(parsed, 0, address); }))
          << "the walk reaches the child's own code";
    }
    // In "two-threads" one event releases both threads, so they may fault at nearly the same
    // moment; a second report would show up as a second header.
    EXPECT_EQ(ReportHeaders(result.report), 1u) << "one report, even when two threads crash";
  }
}

// The report's path needs neither the heap nor a lock the interrupted thread may hold: a crash
// while another thread allocates, or a SIGSEGV sent to the allocating thread itself (often
// caught inside the allocator), leaves one whole report, with either walk. The child's
// allocator ends it with 113 when the crash path calls it, so heap use fails every trial.
TEST_F(CrashReportTest, EveryCrashDuringHeavyAllocationLeavesOneWholeReport) {
  constexpr int kSignalsAndFaults = 200, kUncaughtExceptions = 10;
  constexpr unsigned kHeapUsedExitCode = 113;
  // Placed once and used by every trial. The order matters, since withImageHelp indexes the array
  // below: false picks the manual walk's folder, true the one with the library.
  const fs::path programs[] = {
      PlaceChild(folder_ / "manual", false, ZRT_CRASH_UNDER_ALLOCATION),
      PlaceChild(folder_ / "image-help", true, ZRT_CRASH_UNDER_ALLOCATION)};
  struct Mode { const char* name; DWORD code; const char* description; };
  const Mode kSignal = {"signal", 0xC0000005, "Access Violation: no faulting address"};
  const Mode kFault = {"fault", 0xC0000005, "Access Violation: Attempt to write data at 0x00000000"};
  const Mode kThrow = {"throw", 0xE06D7363, kUncaughtCxx};
  // Stops at the first failure, so the folder still holds the report of the trial that failed and
  // not that of a later one.
  for (int trial = 0; trial < kSignalsAndFaults + kUncaughtExceptions && !HasFailure(); ++trial) {
    // Trials 0 to 199 alternate between signal and fault, and the last ten throw.
    const Mode& mode = trial >= kSignalsAndFaults ? kThrow : trial % 2 == 0 ? kSignal : kFault;
    // The walk changes every two trials while the mode changes every one, so signals and faults
    // each meet both walks: trials 0 and 1 use the manual walk, 2 and 3 the library.
    const bool withImageHelp = trial % 4 >= 2;
    // 37 and 1500 have no common factor, so the number differs in each of the 210 trials. Trial 3
    // gives "fault 111", and trial 41 gives 1517 % 1500, or "fault 17".
    const std::string scenario = mode.name + (" " + std::to_string(trial * 37 % 1500));
    SCOPED_TRACE(scenario + (withImageHelp ? " with image help" : ""));
    const fs::path& program = programs[withImageHelp];
    const ChildResult result = RunChild(program, program.parent_path(), scenario);
    // Checked apart from the code below so that a failure says at once that the heap was used, and
    // not merely that the exit code was wrong.
    EXPECT_NE(result.exitCode, kHeapUsedExitCode) << "the crash path used the heap";
    EXPECT_EQ(result.exitCode, mode.code);
    ASSERT_TRUE(result.reportExists);
    const char* walk = withImageHelp ? kWalkImageHelp : kWalkManual;
    const ParsedReport parsed = ParseReport(result.report, program, walk);
    const auto description = parsed.sections.lines.find(kDescriptionHeading);
    // Asserted before the first line is read, because a report with a short header comes back from
    // ParseReport without any sections.
    ASSERT_NE(description, parsed.sections.lines.end());
    ASSERT_FALSE(description->second.empty());
    EXPECT_EQ(description->second[0], mode.description);
    const auto frames = parsed.sections.lines.find(walk);
    EXPECT_TRUE(frames != parsed.sections.lines.end() && !frames->second.empty());
    EXPECT_EQ(ReportHeaders(result.report), 1u);
  }
}

TEST_F(CrashReportTest, ImageHelpWalksTheFramesWhenTheLibraryIsBesideTheProgram) {
  const fs::path program = PlaceChild(folder_, true);
  const ChildResult result = RunChild(program, folder_, "write");
  EXPECT_EQ(result.exitCode, 0xC0000005u);
  ASSERT_TRUE(result.reportExists);
  const ParsedReport parsed = ParseReport(result.report, program, kWalkImageHelp);
  const auto it = parsed.sections.lines.find(kWalkImageHelp);
  ASSERT_NE(it, parsed.sections.lines.end());
  const std::vector<std::string>& frames = it->second;
  // Two frames at least, or the loop that compares neighbours would check nothing.
  ASSERT_GE(frames.size(), 2u);
  // Four figures for each frame, in this order: the address it runs at, its return address, its
  // frame pointer and its stack pointer.
  std::vector<std::vector<DWORD>> values;
  for (const std::string& line : frames) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(kImageHelpFrame)))
        << line;
    values.push_back({Hex(m[1]), Hex(m[2]), Hex(m[3]), Hex(m[4])});
  }
  // The walk must start from the crash itself, so its first frame repeats the registers printed in
  // the exception section.
  EXPECT_EQ(values[0][0], parsed.eip);
  EXPECT_EQ(values[0][2], parsed.ebp);
  EXPECT_EQ(values[0][3], parsed.esp);
  for (size_t i = 1; i < values.size(); ++i) {
    // This links the frames to one another: a return address read from one frame has to be the
    // address at which the next one runs.
    EXPECT_EQ(values[i][0], values[i - 1][1]) << "each frame runs at its callee's return address";
    // The stack grows downwards, so a caller's frame lies at a higher address than its callee's.
    // Equal or falling values would mean that the walk loops or has left the chain.
    EXPECT_GT(values[i][2], values[i - 1][2]) << "frames climb the stack";
  }
  // WriteAtZero is called straight from the child's main, so the first return address lies in the
  // child.
  EXPECT_TRUE(InModule(parsed, 0, values[0][1]));
}

TEST_F(CrashReportTest, NoReportWhenItCannotBeCreatedButTheSameExitCode) {
  // A folder of the report's name takes no file of that name, whoever runs the tests; the
  // child is started from /proc, which takes no new files either.
  const fs::path program = PlaceChild(folder_, false);
  // Made before the child starts, so the name is already taken both when the reporter deletes an
  // old report and when it creates the new one.
  fs::create_directory(folder_ / kReportName);
  const ChildResult result = RunChild(program, "/proc", "write");
  EXPECT_EQ(result.exitCode, 0xC0000005u);
  EXPECT_FALSE(result.reportExists);
  // The folder must have outlived the deletion at start-up, and nothing may have been written into
  // it.
  EXPECT_TRUE(fs::is_empty(folder_ / kReportName));
}

TEST_F(CrashReportTest, AnOldReportBesideTheProgramIsDeletedAtStartUp) {
  const fs::path program = PlaceChild(folder_, false);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // child starts.
  std::ofstream(folder_ / kReportName) << "an old report";
  // This scenario ends without a crash, so the file can only have gone through the deletion at
  // start-up and was not replaced by a new report.
  const ChildResult result = RunChild(program, folder_, "none");
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_FALSE(result.reportExists);
}

// The report belongs to the program's folder, not to the folder it was started from: a file
// of that name there is neither deleted at start-up nor replaced at a crash.
TEST_F(CrashReportTest, StartedFromAnotherFolderTheReportStaysBesideTheProgram) {
  const fs::path program = PlaceChild(folder_ / "installed", false);
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string foreign = "a file of the player's that happens to bear the name";
  // Both files are written afresh for each scenario: "none" shows what start-up does to them,
  // "write" what a crash does.
  for (const char* scenario : {"none", "write"}) {
    SCOPED_TRACE(scenario);
    std::ofstream(elsewhere / kReportName) << foreign;
    std::ofstream(program.parent_path() / kReportName) << "an old report";
    const ChildResult result = RunChild(program, elsewhere, scenario);
    EXPECT_EQ(FileBytes(elsewhere / kReportName), foreign);
    if (std::string(scenario) == "none") {
      EXPECT_EQ(result.exitCode, 0u);
      EXPECT_FALSE(result.reportExists) << "the old report beside the program is deleted";
    } else {
      EXPECT_EQ(result.exitCode, 0xC0000005u);
      ASSERT_TRUE(result.reportExists);
      // The old text must be gone and not merely added to: left at the top, it would break the
      // header check.
      ParseReport(result.report, program, kWalkManual);
    }
  }
}

TEST_F(CrashReportTest, AReportIsWrittenBesideAProgramInAFolderOfAnyDepth) {
  // Deeper than the 260 characters of a classic Windows path.
  fs::path deep = folder_;
  while (deep.string().size() < 600) deep /= "a_rather_long_folder_name";
  const fs::path program = PlaceChild(deep, false);
  std::ofstream(folder_ / kReportName) << "not the program's";
  // Started from the short folder, where a file of the same name lies. A reporter that fell back
  // to the current directory because the long path did not fit would overwrite that file.
  const ChildResult result = RunChild(program, folder_, "write");
  EXPECT_EQ(result.exitCode, 0xC0000005u);
  EXPECT_TRUE(result.reportExists);
  EXPECT_EQ(FileBytes(folder_ / kReportName), "not the program's");
}

// The path must be longer than the 201 characters a module line has room for, yet shorter than
// MAX_PATH. Each step adds 26 characters, so the folder ends up between 215 and 240 long, and the
// two asserts below confirm the result with the file name added.
TEST_F(CrashReportTest, AnOverlongModulePathIsShortenedInTheMiddle) {
  fs::path deep = folder_;
  while (deep.string().size() < 215) deep /= "a_rather_long_folder_name";
  const fs::path program = PlaceChild(deep, false);
  ASSERT_GT(WindowsPath(program).size(), 201u);
  ASSERT_LT(WindowsPath(program).size(), size_t{MAX_PATH});
  const ChildResult result = RunChild(program, folder_, "write");
  EXPECT_EQ(result.exitCode, 0xC0000005u);
  ASSERT_TRUE(result.reportExists);
  // ParseReport cannot be used here, since it expects the first module's path in full and this
  // report must show it shortened.
  const std::vector<std::string> lines = SplitLines(result.report);
  const std::string full = WindowsPath(program);
  // Takes the first module line, which is the program's own.
  const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Module: ", 0) == 0;
  });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(line->size(), 253u) << "the longest line the buffer holds";
  const size_t ellipsis = line->find("...");
  ASSERT_NE(ellipsis, std::string::npos);
  // "Module: " takes up 8 characters, so the path begins at column 8 and its head runs up to the
  // dots.
  const std::string head = line->substr(8, ellipsis - 8);
  const size_t sizeAt = line->find("  Size: ");
  const std::string tail = line->substr(ellipsis + 3, sizeAt - ellipsis - 3);
  // The three dots count towards the 201 characters, so 198 characters of the real path remain,
  // divided between head and tail.
  EXPECT_EQ(head.size() + 3 + tail.size(), 201u);
  EXPECT_EQ(full.substr(0, head.size()), head);
  // Both parts are compared with the real path, its start and its end, so only the middle can have
  // been dropped.
  EXPECT_EQ(full.substr(full.size() - tail.size()), tail) << "the file name stays whole";
}

}  // namespace
