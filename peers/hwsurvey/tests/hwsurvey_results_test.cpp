// The results store, the results file and the processor classes of HwSurvey.dll.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "peers/hwsurvey/LibraryAllocator.h"
#include "peers/hwsurvey/MachineSurvey.h"
#include "peers/hwsurvey/ResultSet.h"
#include "peers/hwsurvey/ResultsFile.h"

namespace {

// One text for ParseInt. The value is compared only where parses is true.
struct IntCase {
  const char* text;
  bool parses;
  int value;
};

// The accepted range runs from -2147483648 to 4294967295, and one step beyond either end fails.
// Values above 2147483647 keep their 32 bits, so 4294967295 and 0XffFFffFF both read as -1.
TEST(ResultValues, IntegersAreDecimalOrHexAndKeptAs32Bits) {
  const IntCase cases[] = {
      {"0", true, 0},          {"790", true, 790},           {"-1", true, -1},
      {"0x10DE", true, 0x10DE}, {"0XffFFffFF", true, -1},     {"4294967295", true, -1},
      {"-2147483648", true, static_cast<int>(0x80000000u)}, {"4294967296", false, 0},
      {"-2147483649", false, 0}, {"0x", false, 0},           {"", false, 0},
      {"12a", false, 0},        {"1.5", false, 0},           {"true", false, 0},
      {"0x1_0", false, 0},      {"+7", true, 7},
  };
  for (const IntCase& c : cases) {
    // A start value that no case expects, so a ParseInt that returned true without storing a
    // result would be noticed.
    int value = 12345;
    EXPECT_EQ(c.parses, ParseInt(c.text, &value)) << c.text;
    if (c.parses) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
}

TEST(ResultValues, BooleansAreTrueFalseOneOrZero) {
  const struct {
    const char* text;
    bool parses, value;
  } cases[] = {{"true", true, true}, {"TRUE", true, true}, {"1", true, true},
               {"false", true, false}, {"0", true, false}, {"yes", false, false},
               {"2", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a success that stores nothing fails the
    // check below.
    bool value = !c.value;
    EXPECT_EQ(c.parses, ParseBool(c.text, &value)) << c.text;
    if (c.parses) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
}

// Gives a test an empty set with its allocator and fault plan, plus helpers that fill the set from
// text and turn a failed query into the name of its key.
class ResultSetTest : public ::testing::Test {
 protected:
  void Load(const char* text) {
    std::string error;
    // The ASSERT macros return from the enclosing function, which therefore has to be void. The
    // parser's message is printed when the text is refused.
    ASSERT_TRUE(ParseResults(text, results, faults, error)) << error;
  }
  std::string MissingKeyOf(const std::function<void()>& query) {
    try {
      query();
    } catch (const Detection::ResultNotFoundException& missing) {
      return missing.key.c_str();
    }
    // A text that no test uses as a key, so a query that wrongly succeeds cannot pass for a
    // missing key.
    return "(no exception)";
  }
  LibraryAllocator allocator;
  // Declared after the allocator it is built with, so it is destroyed first and the allocator is
  // still there for it.
  ResultSet results{allocator};
  FaultPlan faults;
};

TEST_F(ResultSetTest, RepeatedKeysAddValuesAtTheNextIndex) {
  // The comment, the blank line, the spaces around key and value and the CR before a line end all
  // have to drop out. That leaves 640, 800 and 1024 at indexes 0 to 2, and index 3 is reported as
  // missing.
  Load("# modes\n a/modes/width = 640 \n\na/modes/width=800\r\na/modes/width = 1024\n");
  EXPECT_EQ(3u, results.GetCount("a/modes/width"));
  EXPECT_EQ(640, results.GetInt("a/modes/width", 0));
  EXPECT_EQ(1024, results.GetInt("a/modes/width", 2));
  EXPECT_EQ("a/modes/width", MissingKeyOf([&] { results.GetInt("a/modes/width", 3); }));
  EXPECT_EQ(0u, results.GetCount("absent"));
}

// Keys listed by turns, more of them than the set remembers as recent, some of them prefixes of
// others: each value still lands under its own key, in order.
TEST_F(ResultSetTest, KeysListedByTurnsKeepTheirOwnValues) {
  // "m/" and "m/w" are prefixes of other keys in the list, so a match on the start of a key alone
  // would mix up their values.
  const char* const keys[] = {"m/w", "m/h", "m/b", "m/r", "m/x", "m/", "m/ww"};
  std::string text;
  for (int round = 0; round < 3; ++round)
    for (const char* key : keys)
      text += std::string(key) + " = " + key + std::to_string(round) + "\n";
  Load(text.c_str());
  for (const char* key : keys) {
    // "m/" has three values of its own and also looks like the parent of the other keys; its own
    // values are the ones counted.
    ASSERT_EQ(3u, results.GetCount(key)) << key;
    for (unsigned round = 0; round < 3; ++round)
      EXPECT_STREQ((key + std::to_string(round)).c_str(), results.GetString(key, round).c_str());
  }
}

TEST_F(ResultSetTest, AKeyWithoutValuesCountsThoseOfItsSubKeys) {
  // d/modes has no value itself. Its sub-keys hold two widths and one bpp, and the answer is 2,
  // not the sum of 3. d/modesx is no sub-key because no slash follows d/modes, and for the same
  // reason d/mode counts nothing.
  Load("d/modes/width = 640\nd/modes/width = 800\nd/modes/bpp = 16\nd/modesx = 1\n");
  EXPECT_EQ(2u, results.GetCount("d/modes"));
  EXPECT_EQ(1u, results.GetCount("d/modesx"));
  EXPECT_EQ(0u, results.GetCount("d/mode"));
}

TEST_F(ResultSetTest, AValueOfAnotherTypeCountsAsMissing) {
  // The first equals sign ends the key, so the second stays in the value.
  Load("name = Radeon 9700 = PRO\nflag = maybe\n");
  EXPECT_STREQ("Radeon 9700 = PRO", results.GetString("name", 0).c_str());
  // The value exists but is no integer, and the caller gets the same exception and key as for an
  // absent one.
  EXPECT_EQ("name", MissingKeyOf([&] { results.GetInt("name", 0); }));
  EXPECT_EQ("flag", MissingKeyOf([&] { results.GetBool("flag", 0); }));
  EXPECT_EQ("nothing", MissingKeyOf([&] { results.GetString("nothing", 0); }));
}

TEST_F(ResultSetTest, GetBoolCompletesItsKeyFromTheArguments) {
  Load("d/0/checkdevicetype/1/22/21 = true\nd/0/checkdeviceformat/1/22/0/3/827611204 = 0\n");
  // The argument after the key is the value's index; the rest fill the %d places in order. Here 1,
  // 22 and 21 give "d/0/checkdevicetype/1/22/21".
  EXPECT_TRUE(results.GetBool("d/0/checkdevicetype/%d/%d/%d", 0, 1, 22, 21));
  EXPECT_FALSE(results.GetBool("d/0/checkdeviceformat/%d/%d/%d/%d/%d", 0, 1, 22, 0, 3,
                               827611204));
  // The exception carries the completed key, not the pattern, so a message can name the exact
  // query that failed.
  EXPECT_EQ("d/0/checkdevicetype/1/23/23",
            MissingKeyOf([&] { results.GetBool("d/0/checkdevicetype/%d/%d/%d", 0, 1, 23, 23); }));
}

TEST_F(ResultSetTest, DumpListsEveryValueSortedByKey) {
  Load("b = 2\na = 1\nb = 3\n");
  EXPECT_EQ("a = 1\nb = 2\nb = 3\n", results.Dump());
}

TEST_F(ResultSetTest, OverrideReplacesAllValuesOfAKey) {
  Load("m = 1\nm = 2\nkeep = yes\n");
  ResultSet other(allocator);
  other.Add("m", "9");
  other.Add("new", "x");
  // The set is moved in, so other is not used afterwards. Both old values of m give way to the
  // single 9, keep stays as it was, and new is added.
  results.Override(std::move(other));
  EXPECT_EQ("keep = yes\nm = 9\nnew = x\n", results.Dump());
}

TEST_F(ResultSetTest, DirectivesInjectFailuresCrashesAndStandardExceptions) {
  // The three kinds of directive land in separate parts of the plan: descriptions by operation, a
  // set of crashing operations, and exception names by operation.
  Load("!fail Run = the survey broke\n!crash DumpResults\n!throw Prepare = bad_alloc\n"
       "!throw ReleaseApplication = length_error\n!crash Interpret\n");
  EXPECT_EQ("the survey broke", faults.failures["Run"]);
  EXPECT_EQ((std::set<std::string>{"DumpResults", "Interpret"}), faults.crashes);
  EXPECT_EQ((std::map<std::string, std::string>{{"Prepare", "bad_alloc"},
                                                {"ReleaseApplication", "length_error"}}),
            faults.throws);
}

TEST_F(ResultSetTest, LfCrLfAndLoneCrLineEndsReadAlike) {
  const char* lines[] = {"# a survey", "system/cpu/frequency = 2400", "",
                         "a/modes/width = 640", "a/modes/width = 800",
                         "system/os/name = Windows XP", "!fail Run = the survey broke",
                         "!crash DumpResults"};
  // Puts the given line end after each line, the last one included, so the three texts differ in
  // nothing but their line ends.
  auto joined = [&](const char* end) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + end;
    return text;
  };
  std::string expectedDump;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // A fresh set for each line end, because values parsed into a used set would be added at the
    // next index of their keys.
    ResultSet fresh(allocator);
    FaultPlan plan;
    std::string error;
    ASSERT_TRUE(ParseResults(joined(end), fresh, plan, error)) << error;
    EXPECT_EQ(2400, fresh.GetInt("system/cpu/frequency", 0));
    EXPECT_EQ(2u, fresh.GetCount("a/modes/width"));
    EXPECT_EQ(800, fresh.GetInt("a/modes/width", 1));
    EXPECT_EQ("the survey broke", plan.failures["Run"]);
    EXPECT_EQ(1u, plan.crashes.count("DumpResults"));
    // The first round's dump becomes the reference that the other two rounds have to match.
    if (expectedDump.empty()) expectedDump = fresh.Dump();
    EXPECT_EQ(expectedDump, fresh.Dump());
  }
  // Numbered as an editor numbers them, whatever the line ends.
  for (const char* text : {"a = 1\r\rno equals sign\r", "a = 1\r\n\nno equals sign",
                           "a = 1\n\rno equals sign\n"}) {
    ResultSet fresh(allocator);
    FaultPlan plan;
    std::string error;
    EXPECT_FALSE(ParseResults(text, fresh, plan, error));
    // CR CR, CR LF LF and LF CR each count as two line ends: CR followed by LF is one, but LF
    // followed by CR is two. The bad line is therefore the third in all three texts.
    EXPECT_EQ("line 3: expected 'key = value'", error);
  }
}

TEST_F(ResultSetTest, MalformedLinesAreReportedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a = 1\nno equals sign\n", "line 2: expected 'key = value'"},
      {"= value\n", "line 1: expected 'key = value'"},
      {"!fail Launch = x\n", "line 1: unknown operation 'Launch'"},
      {"!crash Run = x\n",
       "line 1: expected '!fail <operation> = <description>', '!crash <operation>' or "
       "'!throw <operation> = <exception>'"},
      {"!throw Run\n",
       "line 1: expected '!fail <operation> = <description>', '!crash <operation>' or "
       "'!throw <operation> = <exception>'"},
      {"!throw Run = out_of_range\n",
       "line 1: unknown exception 'out_of_range': expected bad_alloc or length_error"},
      {"!throw Launch = bad_alloc\n", "line 1: unknown operation 'Launch'"},
      {"!fail Interpret = x\n", "line 1: Interpret takes '!crash Interpret' only"},
      {"!throw Interpret = bad_alloc\n", "line 1: Interpret takes '!crash Interpret' only"},
  };
  for (const auto& c : cases) {
    // A new set and plan for each text, so that nothing an earlier case left behind affects this
    // one.
    ResultSet fresh(allocator);
    FaultPlan plan;
    std::string error;
    EXPECT_FALSE(ParseResults(c.text, fresh, plan, error)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
  }
}

TEST_F(ResultSetTest, StringsGoBackToTheLibraryAllocator) {
  Load("k = v\n");
  {
    Detection::String first = results.GetString("k", 0);
    Detection::String copy = first;
    // A copy counts as a string of its own, so two are outstanding while both are in scope.
    EXPECT_EQ(2, allocator.Outstanding());
    MissingKeyOf([&] { results.GetInt("missing", 0); });
  }
  // Also covers the key inside the caught exception. The value that the set still holds is not
  // part of this count.
  EXPECT_EQ(0, allocator.Outstanding());
}

// No flags at all give 1, and flags without a deciding one give 2. In "fpu tsc cmov mmx 3dnow
// mmxext" the later extensions lift the class to 7, above the 4 that mmx gives in the line before.
TEST(ProcessorClass, TheHighestInstructionSetFlagDecides) {
  const struct {
    const char* flags;
    int processorClass;
  } cases[] = {
      {"", 1},
      {"fpu vme de", 2},
      {"fpu tsc cx8 mmx", 4},
      {"fpu tsc cmov mmx 3dnow mmxext", 7},        // an Athlon
      {"fpu tsc cmov mmx fxsr sse", 9},            // a Pentium III
      {"fpu tsc cmov mmx fxsr sse sse2", 10},      // a Pentium 4
      {"fpu sse sse2 pni ssse3 sse4_1 avx avx2", 15},
  };
  for (const auto& c : cases) EXPECT_EQ(c.processorClass, ProcessorClass(c.flags)) << c.flags;
}

TEST(MachineSurvey, ReportsEveryKeyTheLauncherQueriesBeforeTheDirect3DOnes) {
  LibraryAllocator allocator;
  ResultSet results(allocator);
  SurveyMachine(results);
  for (const char* key : {"system/cpu/id", "system/cpu/frequency", "system/os/id",
                          "system/os/type", "system/mem/physical", "directx/version/major",
                          "directx/version/minor", "directx/numd3dadapters",
                          "directx/d3dadapter/0/vendorid", "directx/d3dadapter/0/deviceid",
                          "directx/d3dadapter/0/revision", "directx/d3dadapter/0/subsysid"}) {
    // GetInt throws both for an absent key and for a value that is no integer, so this checks
    // presence and type, whatever the machine's values are.
    EXPECT_NO_THROW(results.GetInt(key, 0)) << key;
  }
  // The key has to exist with the value false; a missing key would throw and fail the test as
  // well.
  EXPECT_FALSE(results.GetBool("directx/installed", 0));
  EXPECT_GE(results.GetInt("directx/numd3dadapters", 0), 1);
  // An adapter without a devicetype entry is one with no hardware device, for which a caller skips
  // the capability and format queries.
  EXPECT_EQ(0u, results.GetCount("directx/d3dadapter/0/caps/devicetype"));
  EXPECT_NE("", std::string(results.GetString("system/os", 0).c_str()));
}

}  // namespace
