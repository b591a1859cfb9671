// The staged launcher's crash reports turned into named frames by scripts/symbolize, from the
// build's symbol folder: the install folder holds stripped modules, so every name and line comes
// from the symbols kept apart, matched by module name and size alone.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/InstallFolder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// What one run of the script gave. A status of -1 stands for a script that did not exit by itself;
// the frames are parsed out of `out`, which keeps the whole text for the checks on module lines.
struct Symbolized {
  int status = -1;
  std::string out, err;
  std::vector<std::string> frames;  // each frame's lines, the "#n 0x..." column taken off
  // The first frame's address as eight upper-case hex digits without "0x", the form
  // ExceptionAddress returns; empty when no frame was read.
  std::string exceptionFrameAddress;
};

// Quotes a path for the shell command in Symbolize, so that spaces and "$" stay literal. The text
// must hold no single quote of its own, since that would end the quoting.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Both builds' symbol folders, as a developer keeps them side by side.
std::vector<std::string> SymbolFolders() {
  // BuildFolder() comes first, and Symbolize passes the folders to the script in this order.
  std::vector<std::string> folders;
  for (const std::string& build : {BuildFolder(), fs::path(ZRT_DIST_DIR).parent_path().string(),
                                  std::string(ZRT_WINDOWS_BUILD)}) {
    // An empty build path would turn into "/symbols" at the root, so it is left out, as is a
    // folder that does not exist or is already listed, as when two of the paths name the same
    // build.
    const std::string folder = build + "/symbols";
    if (!build.empty() && fs::is_directory(folder) &&
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

// Runs the script through the shell with its two output streams sent to files beside the report,
// then sorts the printed lines into frames. A second call for the same report overwrites those
// files.
Symbolized Symbolize(const std::string& report, const std::vector<std::string>& folders) {
  const std::string out = report + ".out", err = report + ".err";
  std::string command = Quoted(ZRT_SYMBOLIZE) + " " + Quoted(report);
  for (const std::string& folder : folders) command += " " + Quoted(folder);
  const int status = std::system((command + " >" + Quoted(out) + " 2>" + Quoted(err)).c_str());
  Symbolized result;
  // std::system returns a wait status, not the exit code: a script that exits with 1 has to be
  // unpacked to give 1 here.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = FileBytes(out);
  result.err = FileBytes(err);
  // "#0 0x0040ABCD  text" starts a frame with address 0040ABCD and the given text; a line indented
  // by exactly 16 spaces continues the frame above it. Lines of other shapes stay in `out` alone.
  const std::regex frame(R"(#\d+ *0x([0-9A-F]{8})  (.*))"), inlined(R"( {16}(\S.*))");
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, frame)) {
      if (result.frames.empty()) result.exceptionFrameAddress = m[1];
      result.frames.push_back(m[2]);
    } else if (!result.frames.empty() && std::regex_match(line, m, inlined)) {
      // Continuation lines are appended in printed order, so the last line of the entry is the one
      // that FramePattern's closing "$" is tied to.
      result.frames.back() += "\n" + m[1].str();
    }
  }
  return result;
}

// Runs the launcher of the folder into a crash that the detection library's results file asks
// for; returns the report's path.
std::string CrashReportOf(const InstallFolder& folder, const std::string& fault) {
  // The fault is a line of its own after a complete set of sample results, so the results are
  // otherwise the ones of a machine that meets the requirements.
  folder.WriteResults(SampleResults("meets-requirements.results") + "\n" + fault + "\n");
  const ProgramRun run = folder.RunLauncher("run=0");
  EXPECT_TRUE(run.ended);
  // 0xC0000005 is Windows' access violation code. The check does not stop the helper, so the path
  // is returned even when the run ended differently.
  EXPECT_EQ(run.exitCode, 0xC0000005u);
  return folder.File("LauncherCrash.log");
}

// Reads the address from the report itself, independently of the script. Without a match the
// result is empty, which cannot equal the address of a frame that was read.
std::string ExceptionAddress(const std::string& report) {
  std::smatch m;
  // The match holds iterators into this string, so it needs a name and must live until m[1] is
  // copied out.
  const std::string bytes = FileBytes(report);
  std::regex_search(bytes, m, std::regex("Exception at:         0x([0-9A-F]{8})"));
  return m[1];
}

// module!function+0xoffset (…/file:line), the frame's own line (an inlined function's lines
// stand before it).
std::string FramePattern(const std::string& module, const std::string& function,
                         const std::string& file) {
  // The arguments go into the expression unescaped, so callers escape dots and parentheses where
  // they must match literally. "HwSurvey.dll!SurveyApplication::Run()+0x1a
  // (/src/peers/hwsurvey/SurveyApplication.cpp:120)" would match; a frame without file and line
  // does not.
  return "(^|\n)" + module + "!" + function + R"(\+0x[0-9a-f]+ \(.*/)" + file + R"(:\d+\)$)";
}

// Checks for a subsequence: other frames may stand between the expected ones, and one frame
// satisfies at most one pattern. On failure `next` is the first pattern left without a frame.
void ExpectFramesInOrder(const std::vector<std::string>& frames,
                         const std::vector<std::string>& patterns) {
  size_t next = 0;
  for (const std::string& frame : frames)
    if (next < patterns.size() && std::regex_search(frame, std::regex(patterns[next]))) ++next;
  EXPECT_EQ(next, patterns.size()) << "no frame matches " << patterns[next % patterns.size()];
}

// The launcher's detection run and its start-up, below the library's run operation.
std::vector<std::string> DetectionRunFrames() {
  // Escapes the dots for use in a pattern, so "a.exe" becomes "a\.exe"; a name without a dot stays
  // as it is.
  const std::string launcher = std::regex_replace(LauncherName(), std::regex("\\."), "\\.");
  // Innermost call first, the order in which a stack walk lists them; ExpectFramesInOrder depends
  // on it.
  return {FramePattern(R"(HwSurvey\.dll)", R"(SurveyApplication::Run\(\))",
                       "peers/hwsurvey/SurveyApplication.cpp"),
          FramePattern(launcher, R"(DetectionLibrary::RunDetection\(\))",
                       "detection/DetectionLibrary.cpp"),
          FramePattern(launcher, R"(LauncherApp::DetectHardware\(\))", "app/LauncherApp.cpp"),
          FramePattern(launcher, R"(LauncherApp::InitInstance\(\))", "app/LauncherApp.cpp")};
}

TEST(Symbolize, CrashesInTheLibraryAndInTheLauncherAreNamedWithTheirFilesAndLines) {
  const std::string launcher = std::regex_replace(LauncherName(), std::regex("\\."), "\\.");
  const struct {
    const char* fault;
    std::string crashSite;
  } cases[] = {
      {"!crash Run", FramePattern(R"(HwSurvey\.dll)", R"(SurveyApplication::InjectFaults\(.*\))",
                                  "peers/hwsurvey/SurveyApplication.cpp")},
      // The library hands the launcher's interpreter broken results: the fault is the
      // launcher's own code, called back from the library's run.
      {"!crash Interpret", FramePattern(launcher, R"(LauncherInterpreter::\w+\(.*\))",
                                        "detection/LauncherInterpreter.cpp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    InstallFolder folder;
    const std::string report = CrashReportOf(folder, c.fault);
    const Symbolized named = Symbolize(report, SymbolFolders());
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    ASSERT_FALSE(named.frames.empty()) << named.out;
    EXPECT_EQ(named.exceptionFrameAddress, ExceptionAddress(report)) << "the exception first";
    // The top frame must be the crash site itself, while the callers below may have other frames
    // between them.
    EXPECT_TRUE(std::regex_search(named.frames[0], std::regex(c.crashSite))) << named.frames[0];
    std::vector<std::string> expected = DetectionRunFrames();
    ExpectFramesInOrder(named.frames, expected);
    // The build's own symbols, whatever the other build's folder holds of the same name and size.
    for (const char* module : {"HwSurvey.dll", "ZRTLauncherRes.dll"})
      EXPECT_NE(named.out.find(std::string(module) + ": " + BuildFolder() + "/symbols/"),
                std::string::npos) << module << "\n" << named.out;
  }
}

TEST(Symbolize, TheStrippedFoldersReportGetsTheFramesOfTheUnstrippedBuild) {
  InstallFolder stripped;
  InstallFolder unstripped(BuildFolder() + "/unstripped");
  const std::string shipped = CrashReportOf(stripped, "!crash Interpret");
  // A single symbol folder on each side, so neither result can draw on the other's symbols.
  const Symbolized fromStore = Symbolize(shipped, {BuildFolder() + "/symbols"});
  const Symbolized fromModules =
      Symbolize(CrashReportOf(unstripped, "!crash Interpret"), {BuildFolder() + "/unstripped"});
  EXPECT_EQ(fromStore.status, 0) << fromStore.err;
  EXPECT_EQ(fromModules.status, 0) << fromModules.err;
  // The four detection frames plus the crash site, so at least five. Without this, two equally
  // short or empty lists would pass the comparison below.
  EXPECT_GE(fromStore.frames.size(), DetectionRunFrames().size() + 1);
  // Symbolize has taken the address column off, so modules loaded at different addresses in the
  // two runs do not matter; names, offsets, files and lines must agree.
  EXPECT_EQ(fromStore.frames, fromModules.frames);
  // The install folder's modules carry no symbols of their own: taken as symbol folder, they
  // name no file or line.
  const Symbolized fromShipped = Symbolize(shipped, {StagedFile("")});
  // With no frames the loop below would check nothing and pass.
  ASSERT_FALSE(fromShipped.frames.empty());
  for (const std::string& frame : fromShipped.frames)
    EXPECT_FALSE(std::regex_search(frame, std::regex(R"(:\d+\)$)"))) << frame;
}

// Replaces each match with what the callback returns. Searching goes on in the rest of the text,
// so a replacement is not matched again. The pattern must match at least one character, or the
// text would never get shorter.
std::string WithReplaced(std::string text, const std::regex& pattern,
                         const std::function<std::string(const std::smatch&)>& replace) {
  std::string out;
  std::smatch m;
  while (std::regex_search(text, m, pattern)) {
    // The match points into `text`, so prefix and replacement are taken before the next line
    // overwrites it.
    out += m.prefix().str() + replace(m);
    text = m.suffix().str();
  }
  return out + text;
}

std::string WithCommas(unsigned long value) {
  std::string digits = std::to_string(value);
  // Inserts from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
  // 1,234,567. The cast to int lets a number of one or two digits give a negative start and skip
  // the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

TEST(Symbolize, AReportOfABuildWhoseSymbolsAreAbsentGetsNoNames) {
  InstallFolder folder;
  const std::string report = CrashReportOf(folder, "!crash Run");
  // The first pattern also matches inside "Executable Size:  ", so the first case changes that
  // field too; the second pattern leaves the modules' sizes alone.
  const std::regex moduleSize(R"(Size: +([0-9,]+))"), executableSize(R"(Executable Size:  ([0-9,]+))");
  auto bigger = [](const std::smatch& m) {
    std::string digits = m[1];
    // std::stoul stops at a comma and would read "1,234" as 1.
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    // Keeps the label and its spaces and swaps the number: "Size: 1,234" becomes "Size: 5,330".
    return std::string(m[0]).substr(0, m.position(1) - m.position(0)) +
           WithCommas(std::stoul(digits) + 4096);
  };
  const struct {
    const char* what;
    std::regex changed;
    std::vector<std::string> unnamed, named;
  } cases[] = {
      {"every module's size", moduleSize, {LauncherName(), "HwSurvey.dll"}, {}},
      {"the executable's file size", executableSize, {LauncherName()}, {"HwSurvey.dll"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string other = report + ".other";
    // The temporary stream is closed at the end of this statement, so the script finds the whole
    // file. Each case starts from the untouched report.
    std::ofstream(other, std::ios::binary) << WithReplaced(FileBytes(report), c.changed, bigger);
    const Symbolized named = Symbolize(other, SymbolFolders());
    // Missing symbols are no failure: the script still exits with 0 and lists the frames, without
    // names for that module.
    EXPECT_EQ(named.status, 0) << named.err;
    ASSERT_GE(named.frames.size(), 3u);
    for (const std::string& module : c.unnamed) {
      EXPECT_NE(named.out.find(module + ": no symbols of this build"), std::string::npos)
          << named.out;
      for (const std::string& frame : named.frames)
        EXPECT_EQ(frame.find(module + "!"), std::string::npos) << frame;
    }
    for (const std::string& module : c.named)
      EXPECT_NE(named.out.find(module + "!"), std::string::npos) << named.out;
  }
}

TEST(Symbolize, ADamagedOrCutReportIsToldByLineAndReadAsFarAsItGoes) {
  InstallFolder folder;
  const std::string report = CrashReportOf(folder, "!crash Run");
  const std::string bytes = FileBytes(report);
  std::vector<std::string> lines;
  // Splits at "\r\n" and keeps it, so that joining the pieces gives the bytes back; a lone line
  // feed stays inside its piece.
  for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(bytes.substr(start, end - start + 2));
  size_t walk = 0, module = 0;  // the first walk line's index, the last module line's
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Address: ", 0) == 0 && walk == 0) walk = i;
    if (lines[i].rfind("Module: ", 0) == 0) module = i;
  }
  // 0 doubles as "not found", so the walk may not start at the first line.
  ASSERT_GT(walk, 0u);
  // The cases below use the first three walk lines, up to index walk + 2.
  ASSERT_GE(lines.size(), walk + 3);
  // Joins the half-open range from `from` up to but not including `to`.
  auto joined = [&](size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += lines[i];
    return text;
  };
  // As an editor numbers the lines: the header's time line holds a line feed of its own.
  auto lineNumber = [&](size_t index) {
    const std::string before = joined(0, index);
    return 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  };
  const struct {
    const char* what;
    std::string text;
    size_t line;  // the line told, numbered from 1
    const char* told;
    // With 0 the count check holds for whatever was printed.
    size_t namedFrames;  // at least
  } cases[] = {
      {"cut inside the third frame", joined(0, walk + 2) + lines[walk + 2].substr(0, 20),
       lineNumber(walk + 2), "the report ends inside this line", 2},
      {"cut before its stack walk", joined(0, module + 1), lineNumber(module),
       "the report ends after its modules list, without a stack walk", 1},
      {"a damaged module line",
       joined(0, module) + "Module: garbage\r\n" + joined(module + 1, lines.size()),
       lineNumber(module), "a module line that cannot be read", 3},
      {"no report at all", "hello\r\n", 1, "not a crash report", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = report + ".damaged";
    std::ofstream(damaged, std::ios::binary) << c.text;
    const Symbolized named = Symbolize(damaged, SymbolFolders());
    // Damage gives exit code 1, yet the frames that could be read are still expected in the
    // output.
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(damaged + ":" + std::to_string(c.line) + ": " + c.told),
              std::string::npos) << named.err;
    size_t withNames = 0;
    // A "!" between module and function marks a frame that got a name; each such frame adds one.
    for (const std::string& frame : named.frames)
      withNames += frame.find('!') != std::string::npos;
    EXPECT_GE(withNames, c.namedFrames) << named.out;
  }
}

}  // namespace
