// NamedMutex: whether the name already existed, that closing gives the name back, and that a
// failed creation is noted with its error.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/NamedMutex.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrt-mutex-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    objects_ = pattern;
    ASSERT_EQ(setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1), 0);  // a namespace of our own
  }
  void TearDown() override { std::filesystem::remove_all(objects_); }

  std::string objects_;
};

TEST_F(NamedMutexTest, SaysWhetherTheNameExistedWhileAnyHolderLives) {
  auto first = std::make_unique<NamedMutex>("ZRT_Launcher");
  EXPECT_FALSE(first->AlreadyExisted());
  {
    NamedMutex second("ZRT_Launcher");
    EXPECT_TRUE(second.AlreadyExisted());
    NamedMutex other("ZRT_Game");
    EXPECT_FALSE(other.AlreadyExisted());
  }
  first.reset();
  NamedMutex again("ZRT_Launcher");
  EXPECT_FALSE(again.AlreadyExisted());
}

TEST_F(NamedMutexTest, CloseGivesTheNameBackAtOnce) {
  NamedMutex probe("ZRT_Game");
  probe.Close();
  probe.Close();  // a second close does nothing
  NamedMutex later("ZRT_Game");
  EXPECT_FALSE(later.AlreadyExisted());
}

TEST_F(NamedMutexTest, AFailedCreationIsNotedAndNeverReadAsTheNameExisting) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "ZRT_Taken_By_An_Event");
  ASSERT_NE(event, nullptr);
  const std::string tooLong(300, 'n');
  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {
      {"ZRT_Taken_By_An_Event", ERROR_INVALID_HANDLE},  // the name belongs to an event
      {tooLong.c_str(), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    NamedMutex failed(c.name);
    EXPECT_FALSE(failed.Created()) << c.error;
    EXPECT_EQ(failed.CreationError(), c.error);
    EXPECT_FALSE(failed.AlreadyExisted());
  }
  NamedMutex created("ZRT_Launcher");
  EXPECT_TRUE(created.Created());
  EXPECT_EQ(created.CreationError(), ERROR_SUCCESS);
  created.Close();
  EXPECT_TRUE(created.Created()) << "closing is no failed creation";
  CloseHandle(event);
}

}  // namespace
