// Environment variables as GetEnvironmentVariableA gives them and SetEnvironmentVariableA sets
// them.
#include <string>

#include "conformance.h"

namespace {

using zrt_test::ScopedVariable;

// "script.txt" has 10 characters, so 11 bytes are needed. A call that succeeds returns 10, without
// the zero, and one that lacks room returns 11, with it.
TEST(Environment, AValueFitsWithItsZeroOrTheSizeNeededIsGiven) {
  const ScopedVariable variable("ZRT_TEST_VARIABLE", "script.txt");
  char buffer[32] = "untouched";
  struct Case {
    DWORD size;
    DWORD result;
    const char* buffer;  // afterwards
  };
  const Case cases[] = {
      {sizeof buffer, 10, "script.txt"},
      {11, 10, "script.txt"},
      {10, 11, "untouched"},  // one short: the size with the zero, the buffer left alone
      {0, 11, "untouched"},
  };
  for (const Case& c : cases) {
    // Undoes what the case before wrote. The copy moves the nine letters without a zero, so the
    // next line adds it.
    std::string("untouched").copy(buffer, 10);
    buffer[9] = '\0';
    EXPECT_EQ(c.result, GetEnvironmentVariableA("ZRT_TEST_VARIABLE", buffer, c.size)) << c.size;
    EXPECT_STREQ(c.buffer, buffer) << c.size;
  }
  EXPECT_EQ(11u, GetEnvironmentVariableA("ZRT_TEST_VARIABLE", nullptr, 0));
}

TEST(Environment, AnUnsetVariableGivesZeroAndItsError) {
  // The null value removes the variable for this test, even if the caller's environment had it.
  const ScopedVariable unset("ZRT_TEST_UNSET", nullptr);
  char buffer[8] = "kept";
  SetLastError(0);
  EXPECT_EQ(0u, GetEnvironmentVariableA("ZRT_TEST_UNSET", buffer, sizeof buffer));
  EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, GetLastError());
  EXPECT_STREQ("kept", buffer);
}

TEST(Environment, SetEnvironmentVariableSetsAndRemoves) {
  ASSERT_TRUE(SetEnvironmentVariableA("ZRT_TEST_SET", "one two"));
  char buffer[16] = "";
  EXPECT_EQ(7u, GetEnvironmentVariableA("ZRT_TEST_SET", buffer, sizeof buffer));
  EXPECT_STREQ("one two", buffer);
  // A null value removes the variable, so the read after it must fail as for a name that was never
  // set.
  ASSERT_TRUE(SetEnvironmentVariableA("ZRT_TEST_SET", nullptr));
  EXPECT_EQ(0u, GetEnvironmentVariableA("ZRT_TEST_SET", buffer, sizeof buffer));
  EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, GetLastError());
  // A name must not be empty or hold '=', the sign that parts name from value in the environment
  // block.
  for (const char* bad : {"", "A=B"}) {
    EXPECT_FALSE(SetEnvironmentVariableA(bad, "x")) << bad;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << bad;
  }
}

}  // namespace
