// Reading the TEXT resource's lines into a table: splitting, comments, '=', trimming, cuts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_lines.h"
#include "text/text_table.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Line by line, as the format describes it.
TextTable LoadByLines(const std::string& data) {
  TextTable table;
  SplitTextLines(data.data(), data.size(), [&](size_t first, size_t last) {
    ParseTextLine(table, data.data(), first, last);
  });
  return table;
}

// In one pass, as LoadTextTable loads.
TextTable LoadInOnePass(const std::string& data) {
  TextTable table;
  ParseTextData(table, data.data(), data.size());
  return table;
}

struct LoadCase {
  const char* name;
  std::string data;
  Entries expected;  // the whole table: every key with its text
};

const std::string kLong(2000, 'x');
// The literal is split after the second \0 because \02 would be read as one octal escape. Being an
// array, it lets sizeof count past the zeros, less one for the terminator. The second line is cut
// to "B=", so its equals sign is last and B is skipped.
const char kZeroBytes[] = "A=te\0xt\nB=\0" "2\nC=3";

const LoadCase kLoadCases[] = {
    {"lf", "A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
    {"cr", "A=1\rB=2\r", {{"A", "1"}, {"B", "2"}}},
    {"crlf", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
    {"blank_lines_anywhere", "\r\n\n\rA=1\n\n\r\n\rB=2\r\n\r\n", {{"A", "1"}, {"B", "2"}}},
    {"last_line_without_end", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
    {"last_line_with_one_end", "A=1\nB=2\r", {{"A", "1"}, {"B", "2"}}},
    {"blanks_around_lower_case_key_and_text_with_equals", " \t key_one \t=\t a = b  c \t",
     {{"KEY_ONE", "a = b  c"}}},
    {"first_equals_last_is_skipped", "SKIPPED=\nSKIPPED_TOO= =\n", {{"SKIPPED_TOO", "="}}},
    {"only_blanks_after_equals_is_empty_text", "EMPTY= \t\n", {{"EMPTY", ""}}},
    {"leading_equals_is_empty_key", "=text", {{"", "text"}}},
    {"comment_with_equals", "//A=1\n", {}},
    {"blank_before_slashes_is_an_entry", " //A=1\n", {{"//A", "1"}}},
    {"single_slash_is_an_entry", "/A=1", {{"/A", "1"}}},
    {"same_key_twice_later_wins", "A=1\nb=x\nA=2\n", {{"A", "2"}, {"B", "x"}}},
    {"only_ascii_letters_upper_cased", "\xe9t\xe9_key=x", {{"\xe9T\xe9_KEY", "x"}}},
    {"no_equals_is_skipped", "no equals here\nA=1", {{"A", "1"}}},
    {"zero_byte_ends_the_line", std::string(kZeroBytes, sizeof kZeroBytes - 1), {{"A", "te"}, {"C", "3"}}},
    {"inner_cr_lf_runs_count_once", "A=1\r\r\n\n\rB=2", {{"A", "1"}, {"B", "2"}}},
    {"long_line_cut_to_1023", "LONG=" + kLong + "\nNEXT=1", {{"LONG", kLong.substr(0, 1018)}, {"NEXT", "1"}}},
    {"equals_beyond_1023_is_not_seen", kLong + "=text\nNEXT=1", {{"NEXT", "1"}}},
    {"empty_data", "", {}},
    // Lines whose stops fall at every place of the four-byte words the one pass reads.
    {"stops_at_every_word_place", "a=1\nbc=2\r\ndef=3\rghij=4\n\tk\t=\t5\t\n=\n==6\nlm=n=o\n",
     {{"A", "1"}, {"BC", "2"}, {"DEF", "3"}, {"GHIJ", "4"}, {"K", "5"}, {"", "=6"}, {"LM", "n=o"}}},
    {"letters_beside_the_a_to_z_range", "`az{@AZ[\x7f\xe1\xfa\xc1long_key_abc=x",
     {{"`AZ{@AZ[\x7f\xe1\xfa\xc1LONG_KEY_ABC", "x"}}},
    {"line_of_1023_characters_is_whole", "K=" + std::string(1021, 'y') + "\n",
     {{"K", std::string(1021, 'y')}}},
};

class LoadLines : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadLines, GivesExactlyTheExpectedTableLineByLineAndInOnePass) {
  const LoadCase& c = GetParam();
  for (const TextTable& table : {LoadByLines(c.data), LoadInOnePass(c.data)}) {
    EXPECT_EQ(table.size(), c.expected.size());
    for (const auto& [key, text] : c.expected) {
      const std::optional<std::string_view> stored = table.Find(key);
      ASSERT_TRUE(stored) << "key \"" << key << "\"";
      EXPECT_EQ(std::string(*stored), text) << "key \"" << key << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TextResource, LoadLines, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitTextLines, HandsOnFirstAndLastIndexWithoutLineEnds) {
  // The letters ab sit at 2 and 3; the line ends at 4 to 6 yield no empty line; the lone e gives
  // 10 twice because the last index is inclusive.
  const std::string data = "\r\nab\r\r\ncd\ne";
  std::vector<std::pair<size_t, size_t>> lines;
  SplitTextLines(data.data(), data.size(), [&](size_t f, size_t l) { lines.push_back({f, l}); });
  const std::vector<std::pair<size_t, size_t>> expected = {{2, 3}, {7, 8}, {10, 10}};
  EXPECT_EQ(lines, expected);
}

TEST(TextTable, KeysAreCaseSensitiveAndReplacedInPlace) {
  TextTable table;
  table.Store("KEY", "one");
  table.Store("key", "two");
  table.Store("KEY", "three");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Find("KEY"), "three");
  EXPECT_EQ(table.Find("key"), "two");
  EXPECT_FALSE(table.Find("Key"));
  EXPECT_FALSE(table.Find(""));
}

TEST(TextTable, KeepsEveryEntryAcrossGrowth) {
  TextTable table;
  for (int i = 0; i < 5000; ++i) table.Store("K" + std::to_string(i), std::to_string(i * 7));
  ASSERT_EQ(table.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    const std::optional<std::string_view> text = table.Find("K" + std::to_string(i));
    ASSERT_TRUE(text) << i;
    EXPECT_EQ(*text, std::to_string(i * 7));
  }
}

struct TrimCase {
  std::string input;
  bool upperCase;
  std::string expected;
};

// Line ends, \v and \f stay, unlike with isspace. The padded long row expects 1023 x's, so the
// leading blank must not count towards the limit.
TEST(TrimText, DropsSpacesAndTabsOnlyAndCuts) {
  const TrimCase cases[] = {
      {"  a b \t", false, "a b"},
      {"\t \t", false, ""},
      {"", true, ""},
      {" mixed Case_1 ", true, "MIXED CASE_1"},
      {"\r x \n", false, "\r x \n"},
      {"\v\f", false, "\v\f"},
      {" " + kLong + " ", false, kLong.substr(0, 1023)},
      {kLong, true, std::string(1023, 'X')},
  };
  for (const TrimCase& c : cases)
    EXPECT_EQ(TrimText(c.input.c_str(), c.upperCase), c.expected) << "input \"" << c.input << "\"";
}

}  // namespace
