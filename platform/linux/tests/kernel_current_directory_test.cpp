// GetCurrentDirectoryA's size rules and SetCurrentDirectoryA's errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "win32.h"

namespace {

// Checks how the current directory is read and changed through the Windows calls. Each test gets a
// fresh temporary folder, and the fixture remembers the directory the process started in and
// returns there before it deletes the folder. That matters because the current directory belongs
// to the whole process. Paths go in with either kind of slash, but the expected answers always
// have backslashes.
class CurrentDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    char pattern[] = "/tmp/zrt-cwd-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
  }
  static std::string Windows(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  char saved_[PATH_MAX];
  std::string folder_;
};

TEST_F(CurrentDirectory, TheResultIsTheLengthOrTheSizeNeeded) {
  ASSERT_TRUE(SetCurrentDirectoryA(Windows(folder_).c_str()));
  const std::string expected = Windows(folder_);
  // The length without the closing zero. For a folder of 25 characters, a size of 26 succeeds and
  // gives 25, while a size of 25 gives 26.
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
  std::ofstream(folder_ + "/file.txt") << "x";
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0755), 0);
  struct Case {
    std::string path;
    BOOL result;
    DWORD error;
    std::string after;
  } cases[] = {
      {folder_ + "/missing", FALSE, ERROR_FILE_NOT_FOUND, folder_},
      {folder_ + "/missing/deeper", FALSE, ERROR_PATH_NOT_FOUND, folder_},
      {folder_ + "/file.txt", FALSE, ERROR_DIRECTORY, folder_},
      {"", FALSE, ERROR_INVALID_PARAMETER, folder_},
      {"sub", TRUE, 0, folder_ + "/sub"},  // relative to the current directory
      {".\\sub\\..", TRUE, 0, folder_},
  };
  for (const Case& c : cases) {
    // Starts each row from the same folder. Otherwise the row that enters "sub" would leave the
    // next relative path without a "sub" to go through.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    // Rows that succeed expect 0, so an error left by an earlier row must be cleared.
    SetLastError(0);
    EXPECT_EQ(SetCurrentDirectoryA(c.path.c_str()), c.result) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_EQ(buffer, Windows(c.after)) << c.path;
  }
}

}  // namespace
