// The check of TEXT files: which lines and keys it reports, as errors or warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "text/message_keys.h"
#include "text/text_file_check.h"

namespace {

// A text that takes exactly the key's arguments.
std::string FittingText(const MessageKey& key) {
  // The key's name makes the text non-empty and brings in no percent sign. STR_UNSUPPORTED_MEMORY,
  // for example, gets "Text of STR_UNSUPPORTED_MEMORY %d".
  std::string text = "Text of " + std::string(key.key);
  for (unsigned i = 0; i < key.arguments.count; ++i)
    text += key.arguments.types[i] == ArgType::Text      ? " %s"
            : key.arguments.types[i] == ArgType::Integer ? " %d"
                                                         : " %f";
  return text;
}

// Every key the launcher looks up, one line each, after a heading comment on line 1; 'replace'
// changes the line of one key (to "" to drop it), 'extra' lines follow.
std::vector<std::string> CompleteLines(const std::string& replacedKey = "",
                                       const std::string& replacement = "") {
  std::vector<std::string> lines = {"// heading"};
  for (const MessageKey& key : kMessageKeys) {
    // Compares contents, since replacedKey is a std::string. The default "" equals no key, so
    // every key then gets its fitting line.
    if (key.key == replacedKey) {
      // A dropped line moves the lines after it up by one, while a replacement keeps all line
      // numbers.
      if (!replacement.empty()) lines.push_back(replacement);
    } else {
      lines.push_back(std::string(key.key) + "=" + FittingText(key));
    }
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string data;
  // The last line gets its line end too.
  for (const std::string& line : lines) data += line + end;
  return data;
}

using Found = std::tuple<bool, size_t, std::string>;  // error?, line, key

// Drops the wording of each problem but keeps the order of the reports. Tests that compare whole
// lists therefore also fix that order.
std::vector<Found> Check(const std::string& data) {
  std::vector<Found> found;
  for (const TextFileProblem& p : CheckTextFile(data.data(), data.size()))
    found.emplace_back(p.error, p.line, p.key);
  return found;
}

// Line number of the line that CompleteLines gives to key (1-based).
size_t LineOf(const std::string& key) {
  const std::vector<std::string> lines = CompleteLines();
  // The "=" is part of the comparison because some keys begin with another key: without it,
  // STR_DONT_DISPLAY would find the earlier line of STR_DONT_DISPLAY_MSG.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, key.size() + 1, key + "=") == 0) return i + 1;
  // Lines count from 1, so 0 matches no reported line.
  return 0;
}

// CR LF, LF alone and CR alone must each work as the line end of a whole file.
TEST(CheckTextFile, CompleteFittingFilePasses) {
  EXPECT_TRUE(Check(Join(CompleteLines())).empty());
  EXPECT_TRUE(Check(Join(CompleteLines(), "\n")).empty());
  EXPECT_TRUE(Check(Join(CompleteLines(), "\r")).empty());
}

// WarningOnly demands that the whole file has no error, while Error looks only for one on the
// replaced line.
enum class Reported { Nothing, WarningOnly, Error };

struct ReplacementCase {
  const char* key;
  const char* line;  // replaces the key's line
  Reported reported;  // on that line
};

const Reported kNothing = Reported::Nothing;
const Reported kWarning = Reported::WarningOnly;
const Reported kError = Reported::Error;

// A text that takes more arguments than the key has, or others, is an error; one that takes fewer
// is a warning. Width and precision are tried on both sides of their limit: 1023 passes and 1024
// is an error. The lower-case row expects no report at all, so its key must count as the
// upper-case one; otherwise that key would be reported missing.
const ReplacementCase kReplacements[] = {
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%s", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%d MB and %d more", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=Not enough memory.", kWarning},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%*d MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%n", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%lld MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%f MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%5u MB, 50%% of what is needed", kNothing},
    {"STR_UNSUPPORTED_MEMORY", "str_unsupported_memory = \t%ld MB", kNothing},
    {"STR_UNSUPPORTED_DX_VERSION", "STR_UNSUPPORTED_DX_VERSION=DirectX %.1f", kNothing},
    {"STR_UNSUPPORTED_DX_VERSION", "STR_UNSUPPORTED_DX_VERSION=DirectX %d", kError},
    {"STR_UNSUPPORTED_OS", "STR_UNSUPPORTED_OS=%-20s", kNothing},
    {"STR_UNSUPPORTED_OS", "STR_UNSUPPORTED_OS=%c", kError},
    {"STR_ZRT_TITLE", "STR_ZRT_TITLE=100% Zerith", kError},
    {"STR_ZRT_TITLE", "STR_ZRT_TITLE=100%% Zerith", kNothing},
    {"STR_ZRT_TITLE", "STR_ZRT_TITLE=Zerith %", kError},
    {"STR_ZRT_TITLE", "STR_ZRT_TITLE=Zerith %s", kError},
    {"STR_ZRT_TITLE", "STR_ZRT_TITLE=", kError},
    {"STR_UNSUPPORTED_OS", "STR_UNSUPPORTED_OS=This system is not supported.", kWarning},
    {"STR_UNSUPPORTED_DX_VERSION", "STR_UNSUPPORTED_DX_VERSION=DirectX %.500000000f", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%2113698185d MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%99999999999999999999999d MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%1024u MB", kError},
    {"STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%1023u MB", kNothing},
    {"STR_UNSUPPORTED_OS", "STR_UNSUPPORTED_OS=%.1024s", kError},
    {"STR_UNSUPPORTED_OS", "STR_UNSUPPORTED_OS=%-1023.1023s", kNothing},
};

TEST(CheckTextFile, ReportsConversionsThatDoNotFitTheKeyOrTheResult) {
  for (const ReplacementCase& c : kReplacements) {
    const std::vector<Found> found = Check(Join(CompleteLines(c.key, c.line)));
    // Nothing may be reported anywhere in the file, so the replacement must also count as the
    // key's definition.
    if (c.reported == kNothing) {
      EXPECT_TRUE(found.empty()) << c.line;
      continue;
    }
    bool errorOnLine = false, warningOnLine = false, anyError = false;
    for (const Found& f : found) {
      // LineOf counts in the unchanged list. That is right here because each row puts one line in
      // the place of one line.
      const bool onLine = std::get<1>(f) == LineOf(c.key);
      if (std::get<0>(f)) {
        anyError = true;
        errorOnLine = errorOnLine || onLine;
      } else {
        warningOnLine = warningOnLine || onLine;
      }
    }
    if (c.reported == kError) {
      EXPECT_TRUE(errorOnLine) << c.line;
    } else {  // the file passes
      EXPECT_TRUE(warningOnLine && !anyError) << c.line;
    }
  }
}

// A missing key has no line of its own and is reported at the last line of the file. An empty file
// gives one report for each key.
TEST(CheckTextFile, NamesEveryMissingKey) {
  const std::vector<std::string> lines = CompleteLines("STR_YES", "");
  const std::vector<Found> found = Check(Join(lines));
  const std::vector<Found> expected = {{true, lines.size(), "STR_YES"}};
  EXPECT_EQ(found, expected);
  const std::vector<Found> empty = Check("");
  EXPECT_EQ(empty.size(), std::size(kMessageKeys));
  // Indented, "//" starts a key, not a comment: the title is missing.
  const std::vector<std::string> indented = CompleteLines("STR_ZRT_TITLE", " //STR_ZRT_TITLE=Zerith");
  // The warning about the unknown key "//STR_ZRT_TITLE" stands on its own line and comes first;
  // the missing title follows, at the last line.
  const std::vector<Found> expectedIndented = {{false, LineOf("STR_ZRT_TITLE"), "//STR_ZRT_TITLE"},
                                               {true, indented.size(), "STR_ZRT_TITLE"}};
  EXPECT_EQ(Check(Join(indented)), expectedIndented);
}

TEST(CheckTextFile, NumbersLinesAsAnEditorDoesAndReportsMalformedLines) {
  // Lines: 1 LF, 2 CR LF, 3 empty, 4 CR, 5 LF, 6 (last, no end).
  const std::string head = "// one\n//two\r\n\r\n//four\r";
  const std::string data = Join(CompleteLines(), "\n") + head + "NO EQUALS HERE\n   \t \nKEY_ONLY=";
  const size_t base = CompleteLines().size();
  const std::vector<Found> expected = {{true, base + 5, ""}, {true, base + 7, ""}};
  EXPECT_EQ(Check(data), expected);
}

TEST(CheckTextFile, WarnsOfDuplicateUnknownAndEmptyWithoutFailing) {
  // A value of one blank still defines STR_YES, so the key gets a warning for its empty text and
  // is not reported missing.
  std::vector<std::string> lines = CompleteLines("STR_YES", "STR_YES= ");
  lines.push_back("STR_NO=No again");
  lines.push_back("STR_NOT_LOOKED_UP=x");
  lines.push_back("STR_ZRT_TITLE=Z\xC3\xA9rith");  // UTF-8; "Z\xE9rith" in the ANSI code page passes
  // A hex escape takes in every hex digit that follows it, so the next letter must not be one of a
  // to f.
  lines.push_back("STR_ZRT_TITLE=Z\xE9rith \xE9t\xE9");
  // The four added lines are the last four. The UTF-8 title is reported twice, as a duplicate and
  // for its encoding, and the ANSI title after it only as a duplicate.
  const std::vector<Found> expected = {{false, LineOf("STR_YES"), "STR_YES"},
                                       {false, lines.size() - 3, "STR_NO"},
                                       {false, lines.size() - 2, "STR_NOT_LOOKED_UP"},
                                       {false, lines.size() - 1, "STR_ZRT_TITLE"},
                                       {false, lines.size() - 1, "STR_ZRT_TITLE"},
                                       {false, lines.size(), "STR_ZRT_TITLE"}};
  EXPECT_EQ(Check(Join(lines)), expected);
}

TEST(CheckTextFile, ReportsCutLinesZeroBytesAndByteOrderMark) {
  std::vector<std::string> lines = CompleteLines();
  // The line has 1109 characters, 9 of them for the key and its "=".
  lines.push_back("STR_NOTE=" + std::string(1100, 'x'));
  // The length 12 is needed because the constructor would otherwise stop at the zero byte. It
  // counts nine characters up to "=", then "a", the zero and "b", and must change with the text.
  lines.push_back(std::string("STR_ZERO=a\0b", 12));
  lines[0] = "\xEF\xBB\xBF" + lines[0];
  const std::vector<Found> found = Check(Join(lines));
  // Looks at errors only, so warnings on these lines, whose keys the launcher does not look up,
  // cannot satisfy the test.
  auto has = [&](size_t line) {
    for (const Found& f : found)
      if (std::get<0>(f) && std::get<1>(f) == line) return true;
    return false;
  };
  EXPECT_TRUE(has(1));
  EXPECT_TRUE(has(lines.size() - 1));
  EXPECT_TRUE(has(lines.size()));
}

// The tool itself: its exit status and that it names file, line and key.
std::string RunTextcheck(const std::string& data, int& status) {
  const std::string dir = TEXT_TEST_WORK_DIR "/";
  const std::string input = dir + "textcheck_input.txt", output = dir + "textcheck_output.txt";
  // The temporary stream is closed at the end of this statement, so the data is in the file before
  // the tool starts. Binary mode keeps the line ends as given.
  std::ofstream(input, std::ios::binary) << data;
  // Only standard error goes to the output file, so the report has to arrive there. The file names
  // are fixed and each run overwrites them, so two runs must not overlap.
  status = std::system(("\"" TEXTCHECK_PATH "\" \"" + input + "\" 2>\"" + output + "\"").c_str());
  std::ifstream in(output, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Textcheck, RejectsMemoryTextWithTextConversionAndAcceptsOurs) {
  int status = 0;
  const std::string report =
      RunTextcheck(Join(CompleteLines("STR_UNSUPPORTED_MEMORY", "STR_UNSUPPORTED_MEMORY=%s")), status);
  EXPECT_NE(status, 0);
  // Fixes the form of a report: the line number between colons, then "error" and the key.
  EXPECT_NE(report.find(":" + std::to_string(LineOf("STR_UNSUPPORTED_MEMORY")) +
                        ": error: STR_UNSUPPORTED_MEMORY:"),
            std::string::npos)
      << report;
  // If this file cannot be opened, the tool gets empty input, in which every key is missing, so
  // the test fails instead of passing unnoticed.
  std::ifstream ours(ENGLISH_TEXTS, std::ios::binary);
  RunTextcheck(std::string(std::istreambuf_iterator<char>(ours), std::istreambuf_iterator<char>()),
               status);
  EXPECT_EQ(status, 0);
}

}  // namespace
