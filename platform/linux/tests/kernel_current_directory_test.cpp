// GetCurrentDirectoryA's size rules and SetCurrentDirectoryA's errors.
#include <string>

#include "conformance.h"

namespace {

// The current directory belongs to the whole process, so each test puts it back. TearDown runs
// before the members are destroyed, and so before scratch_ removes its folder.
class CurrentDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    // A length of MAX_PATH or more would be the size needed, with nothing saved to return to.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, saved_);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
  }
  // Back where the test started, so the scratch folder can go.
  void TearDown() override { ASSERT_TRUE(SetCurrentDirectoryA(saved_)); }
  static std::string Windows(const std::string& path) { return zrt_test::WindowsPath(path); }

  char saved_[MAX_PATH];
  zrt_test::ScratchFolder scratch_{"cwd"};
  // Initialised from scratch_, so it must be declared after it.
  const std::string folder_ = scratch_.Path();
};

// Success gives the length without the zero, failure the size with it. For a path of 20
// characters, a size of 21 returns 20 and a size of 20 returns 21.
TEST_F(CurrentDirectory, TheResultIsTheLengthOrTheSizeNeeded) {
  ASSERT_TRUE(SetCurrentDirectoryA(Windows(folder_).c_str()));
  const std::string expected = Windows(folder_);
  const DWORD n = static_cast<DWORD>(expected.size());
  struct Case {
    DWORD size;
    DWORD result;
    std::string buffer;
  } cases[] = {
      {MAX_PATH, n, expected},
      {n + 1, n, expected},
      {n, n + 1, "untouched"},  // no room for the zero: the size needed, buffer left alone
      {1, n + 1, "untouched"},
      {0, n + 1, "untouched"},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH] = "untouched";
    EXPECT_EQ(GetCurrentDirectoryA(c.size, buffer), c.result) << c.size;
    EXPECT_EQ(buffer, c.buffer) << c.size;
  }
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), n + 1);
}

TEST_F(CurrentDirectory, ChangingToWhatIsNoFolderFailsAndChangesNothing) {
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  ASSERT_TRUE(zrt_test::PutFile(folder_ + "/file.txt", "x"));
  ASSERT_TRUE(CreateDirectoryA((folder_ + "/sub").c_str(), nullptr));
  // The error tells what is wrong: the last name is missing, a folder on the way is missing, or
  // the path names a file.
  struct Case {
    std::string path;
    BOOL result;
    DWORD error;
    std::string after;
  } cases[] = {
      {folder_ + "/missing", FALSE, ERROR_FILE_NOT_FOUND, folder_},
      {folder_ + "/missing/deeper", FALSE, ERROR_PATH_NOT_FOUND, folder_},
      {folder_ + "/file.txt", FALSE, ERROR_DIRECTORY, folder_},
      {"", FALSE, ERROR_INVALID_NAME, folder_},
      {"sub", TRUE, 0, folder_ + "/sub"},  // relative to the current directory
      {".\\sub\\..", TRUE, 0, folder_},
  };
  for (const Case& c : cases) {
    // Set anew for each case, because a case that succeeds moves the directory and "sub" is
    // relative to it.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    // With the error cleared, the 0 expected on success also checks that a successful call leaves
    // it alone.
    SetLastError(0);
    EXPECT_EQ(SetCurrentDirectoryA(c.path.c_str()), c.result) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_EQ(buffer, Windows(c.after)) << c.path;
  }
}

}  // namespace
