// The staged launcher crashing inside the detection library: its crash reporter, installed
// among its static objects, leaves "LauncherCrash.log" beside it and ends it with the
// exception code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "InstallFolder.h"
#include "win32.h"

namespace {

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

// The lines under each heading; a heading stands between two empty lines.
std::vector<std::pair<std::string, std::vector<std::string>>> SectionsOf(
    const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 2 < lines.size() && lines[i].empty() && lines[i + 1].rfind("-- ", 0) == 0 &&
        lines[i + 2].empty()) {
      sections.push_back({lines[i + 1], {}});
      i += 2;
    } else if (!sections.empty()) {
      sections.back().second.push_back(lines[i]);
    }
  }
  return sections;
}

DWORD Hex(const std::string& digits) { return static_cast<DWORD>(std::stoul(digits, nullptr, 16)); }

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
  for (const auto& section : sections) headings.push_back(section.first);
  // IMAGEHLP.DLL is staged beside the launcher, so the walk is its own.
  ASSERT_EQ(headings,
            (std::vector<std::string>{"-- DESCRIPTION --", "-- EXCEPTION --", "-- MEMORY STATUS --",
                                      "-- MODULES LIST --", "-- STACK WALK 32--"}));
  ASSERT_FALSE(sections[0].second.empty());
  EXPECT_EQ(sections[0].second[0], "Access Violation: Attempt to write data at 0x00000000");
  std::smatch at;
  ASSERT_FALSE(sections[1].second.empty());
  ASSERT_TRUE(std::regex_match(sections[1].second[0], at,
                               std::regex("Exception at:         0x([0-9A-F]{8})")));

  // The faulting instruction lies in the detection library, which the module list names.
  bool inLibrary = false;
  const std::regex module(R"(Module: (.*?) *  Size: +([0-9,]+)   Base Adress: 0x([0-9A-F]{8}))");
  for (const std::string& line : sections[3].second) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, module)) << line;
    std::string size = m[2];
    size.erase(std::remove(size.begin(), size.end(), ','), size.end());
    const DWORD base = Hex(m[3]), address = Hex(at[1]);
    if (m[1].str().size() >= 13 && m[1].str().rfind("\\HwSurvey.dll") == m[1].str().size() - 13)
      inLibrary = inLibrary || (address >= base && address - base < std::stoul(size));
  }
  EXPECT_TRUE(inLibrary) << "the exception address is not inside HwSurvey.dll";
  EXPECT_FALSE(sections[4].second.empty()) << "no frame was walked";
}

}  // namespace
