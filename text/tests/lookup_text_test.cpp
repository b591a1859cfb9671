// Looking texts up: missing keys, formatting, conversions that do not fit the arguments, cuts;
// and the system's error texts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "text/lookup_text.h"
#include "text/system_error_text.h"
#include "text/text_lines.h"
#include "text/text_table.h"

namespace {

class LookupTextTest : public ::testing::Test {
 protected:
  void SetUp() override { g_textTable.Clear(); }
  void TearDown() override { g_textTable.Clear(); }
  // The table refers to the bytes it is loaded from, so it keeps them.
  static void Load(const std::string& text) {
    auto data = std::make_shared<const std::string>(text);
    g_textTable.KeepSource(data);
    SplitTextLines(data->data(), data->size(),
                   [&](size_t first, size_t last) { ParseTextLine(data->data(), first, last); });
  }
};

TEST_F(LookupTextTest, MissingKeyComesBackBareWhateverTheArguments) {
  Load("STR_PRESENT=here %d\n");
  EXPECT_EQ(LookupText("STR_ABSENT"), "STR_ABSENT");
  EXPECT_EQ(LookupText("STR_ABSENT", 42, "text", 1.5), "STR_ABSENT");
  EXPECT_EQ(LookupText("str_present", 1), "str_present");  // stored upper case, looked up as is
  // The blank belongs to the key that is asked for: nothing is trimmed on lookup.
  EXPECT_EQ(LookupText(" STR_PRESENT", 1), " STR_PRESENT");
}

TEST_F(LookupTextTest, LookupBeforeAnyLoadingGivesKeys) {
  EXPECT_EQ(LookupText("STR_ZRT_TITLE"), "STR_ZRT_TITLE");
}

TEST_F(LookupTextTest, FormatsMatchingArguments) {
  // The value of EMPTY is a lone blank, which is stored as an empty text. The lookup then gives ""
  // and not the key, so an empty text differs from a missing one.
  Load("PERCENT=100%% sure\n"
       "MEMORY=Your computer has %d MB\n"
       "CARD=Card: %s.\n"
       "VERSION=DirectX %.1f\n"
       "SPEED=%u MHz\n"
       "SHADER=0x%04X\n"
       "WIDTH=[%*d] [%-5s] [%c]\n"
       "PLAIN=No conversions\n"
       "EMPTY= \n");
  const std::string card = "GeForce";
  struct FrameworkString {  // converts to const char* as the framework's string class does
    operator const char*() const { return "Voodoo"; }
  };
  // The largest 32-bit value. Pass hands it on as unsigned, and %u shows all its digits.
  const unsigned long dword = 4294967295ul;
  EXPECT_EQ(LookupText("PERCENT"), "100% sure");
  EXPECT_EQ(LookupText("MEMORY", 128), "Your computer has 128 MB");
  EXPECT_EQ(LookupText("CARD", card), "Card: GeForce.");
  EXPECT_EQ(LookupText("CARD", "Radeon"), "Card: Radeon.");
  EXPECT_EQ(LookupText("CARD", FrameworkString()), "Card: Voodoo.");
  // Pass replaces the null pointer with the text "(null)" before it reaches vsnprintf, which must
  // not be given a null for %s.
  EXPECT_EQ(LookupText("CARD", static_cast<const char*>(nullptr)), "Card: (null).");
  EXPECT_EQ(LookupText("VERSION", 8.1), "DirectX 8.1");
  // The float goes through the ellipsis as a double slightly off 8.1; the precision of one digit
  // rounds that away.
  EXPECT_EQ(LookupText("VERSION", 8.1f), "DirectX 8.1");
  EXPECT_EQ(LookupText("SPEED", dword), "4294967295 MHz");
  EXPECT_EQ(LookupText("SHADER", 0x0101u), "0x0101");
  // "%*d" takes two arguments, 4 as the width and 7 as the value. The 'z' passes as an integer,
  // which is what %c takes.
  EXPECT_EQ(LookupText("WIDTH", 4, 7, "ab", 'z'), "[   7] [ab   ] [z]");
  EXPECT_EQ(LookupText("PLAIN"), "No conversions");
  EXPECT_EQ(LookupText("EMPTY"), "");
}

// The function pointer lets each row call the LookupText template with its own argument types; the
// lambdas convert to it only while they capture nothing.
struct MismatchCase {
  const char* text;
  std::string (*lookUp)();
};

// Each lookup passes arguments that the stored text's conversions do not fit.
const MismatchCase kMismatches[] = {
    {"%s", [] { return LookupText("K", 5); }},
    {"%d", [] { return LookupText("K", "text"); }},
    {"%f", [] { return LookupText("K", 8); }},
    {"%d", [] { return LookupText("K", 8.0); }},
    {"%d", [] { return LookupText("K"); }},
    {"%d and %d", [] { return LookupText("K", 1); }},
    {"%s %d", [] { return LookupText("K", 1, "a"); }},
    {"%*d", [] { return LookupText("K", 1); }},
    {"100% sure", [] { return LookupText("K"); }},
    {"%n", [] { return LookupText("K", 1); }},
    {"%p", [] { return LookupText("K", 1); }},
    {"%lld", [] { return LookupText("K", 1); }},
    {"%ls", [] { return LookupText("K", "a"); }},
    {"%Lf", [] { return LookupText("K", 1.0); }},
    {"%1$s", [] { return LookupText("K", "a"); }},
    {"%5%", [] { return LookupText("K"); }},
    {"trailing %", [] { return LookupText("K"); }},
    {"%", [] { return LookupText("K"); }},
    // Widths and precisions that no 1023-character result can hold.
    {"%.500000000f", [] { return LookupText("K", 1.5); }},
    {"%2113698185d", [] { return LookupText("K", 1); }},
    {"%1024d", [] { return LookupText("K", 1); }},
    {"%.1024s", [] { return LookupText("K", "a"); }},
    {"%99999999999999999999999999d", [] { return LookupText("K", 1); }},
    {"%s %.4294967297f", [] { return LookupText("K", "a", 1.0); }},
    {"%*d", [] { return LookupText("K", 1024, 1); }},
    {"%*d", [] { return LookupText("K", -1024, 1); }},
    {"%*d", [] { return LookupText("K", INT_MIN, 1); }},
    {"%.*f", [] { return LookupText("K", 2000000000u, 1.0); }},
};

TEST_F(LookupTextTest, TextThatDoesNotFitItsArgumentsFallsBackToItsKey) {
  for (const MismatchCase& c : kMismatches) {
    // The rows share the key K, so the text of the row before has to go first.
    g_textTable.Clear();
    Load(std::string("K=") + c.text);
    EXPECT_EQ(c.lookUp(), "K") << "text \"" << c.text << "\"";
  }
}

// A null expected text means that only the length of the result is checked.
struct FittingCase {
  const char* text;
  std::string (*lookUp)();
  const char* expected;
};

// Texts that show fewer arguments than are passed (the rest are ignored, as vsprintf ignores
// them), and counts at the largest that fits.
const FittingCase kFitting[] = {
    {"Not enough memory.", [] { return LookupText("K", 128); }, "Not enough memory."},
    {"%d MB", [] { return LookupText("K", 128, 2); }, "128 MB"},
    {"%s", [] { return LookupText("K", "a", 1, 2.5); }, "a"},
    {"100%%", [] { return LookupText("K", "a"); }, "100%"},
    {"[%*d]", [] { return LookupText("K", -3, 7); }, "[7  ]"},
    {"[%.*f]", [] { return LookupText("K", -1, 0.5); }, "[0.500000]"},
    {"[%*d]", [] { return LookupText("K", 4294967295u, 7); }, "[7]"},  // read as -1
    {"%1023d", [] { return LookupText("K", 5); }, nullptr},
    {"%.1023f", [] { return LookupText("K", 0.0); }, nullptr},
    {"%*d", [] { return LookupText("K", -1023, 5); }, nullptr},
};

// A negative star width means left-justified: -3 with 7 gives "7" and two blanks. A negative
// precision counts as none, so 0.5 shows the usual six digits.
TEST_F(LookupTextTest, TextThatShowsFewerArgumentsOrTheLargestCountsIsFormatted) {
  for (const FittingCase& c : kFitting) {
    g_textTable.Clear();
    Load(std::string("K=") + c.text);
    const std::string result = c.lookUp();
    if (c.expected) {
      EXPECT_EQ(result, c.expected) << "text \"" << c.text << "\"";
    } else {  // a count of 1023: the whole result, padded or with its digits
      // "%1023d" pads to exactly 1023 characters. "%.1023f" of 0.0 makes 1025, "0." and 1023
      // digits, and is cut to the same length.
      EXPECT_EQ(result.size(), 1023u) << "text \"" << c.text << "\"";
    }
  }
}

// The full result would have 3002 characters. The 1024-byte buffer keeps one for the closing zero,
// so "<" and 1022 letters remain and the ">" is lost.
TEST_F(LookupTextTest, LongResultIsCutTo1023Characters) {
  Load("LONG=<%s>\n");
  const std::string argument(3000, 'a');
  const std::string result = LookupText("LONG", argument);
  ASSERT_EQ(result.size(), 1023u);
  EXPECT_EQ(result, "<" + argument.substr(0, 1022));
}

TEST_F(LookupTextTest, LookupsOnSeveralThreadsShareNothing) {
  // The table is filled before the first thread starts and is only read while they run.
  Load("COUNT=thread %d, lookup %d, %s\n");
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      // The tags have 1, 301, 601 and 901 letters. The longest result, 24 characters and 901
      // letters, stays below the cut at 1023, so the comparison with the full text holds.
      const std::string tag(1 + t * 300, static_cast<char>('a' + t));  // results of other lengths
      for (int i = 0; i < 20000; ++i)
        if (LookupText("COUNT", t, i, tag) !=
            "thread " + std::to_string(t) + ", lookup " + std::to_string(i) + ", " + tag)
          ++wrong[t];
    });
  // The counters may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Holds as long as the system has no message for this code.
TEST(SystemErrorText, UnknownCodeGivesUnknownError) {
  EXPECT_EQ(SystemErrorText(0x2FFFFFFFul), "Unknown Error");
}

TEST(SystemErrorText, KnownCodeGivesTheSystemTextUnchanged) {
  char expected[4096] = "";
  // Asks with the same flags and language as SystemErrorText, or the two texts could differ by
  // language. The assertion stops the test when the system has no such text, as there would be
  // nothing to compare with.
  ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, GetSystemDefaultLangID(), expected,
                           sizeof expected, nullptr),
            0ul);
  EXPECT_EQ(SystemErrorText(ERROR_FILE_NOT_FOUND), expected);
}

}  // namespace
