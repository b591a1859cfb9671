// Folders and names: the temporary folder, creating and removing folders, attributes, and
// listing a folder against a pattern.
#include <set>
#include <string>

#include "conformance.h"

namespace {

class Folders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Made()); }

  // The names FindFirstFileA and FindNextFileA give for the pattern, or the error at the start.
  std::set<std::string> Find(const std::string& pattern, DWORD* error = nullptr) {
    // A set, so that the comparison does not depend on the order in which the names are listed.
    std::set<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      // The caller's variable is written only when the search cannot start, and is left alone
      // otherwise.
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileA has already delivered the first name, so it is stored before FindNextFileA
    // overwrites the entry.
    do names.insert(entry.cFileName);
    while (FindNextFileA(find, &entry));
    // Tells a listing that reached its end from one broken off by an error. It is read before
    // FindClose can change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  zrt_test::ScratchFolder scratch_{"folders"};
};

TEST_F(Folders, TheTemporaryFolderEndsInASeparatorAndFitsOrGivesTheSizeNeeded) {
  char buffer[MAX_PATH] = "";
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  ASSERT_GT(length, 1u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  EXPECT_EQ(std::string(buffer).size(), length);
  EXPECT_EQ(buffer[length - 1], '\\');
  EXPECT_EQ(GetFileAttributesA(buffer) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  // Too small for the path. The result then counts the closing zero, which the length above leaves
  // out, hence the one more.
  char small[4] = "abc";
  EXPECT_EQ(GetTempPathA(sizeof small, small), length + 1) << "the size with the zero";
  EXPECT_EQ(GetTempPathA(0, nullptr), length + 1);
}

TEST_F(Folders, TheTemporaryFolderComesFromTmpFirst) {
  const std::string folder = scratch_.Path();
  const zrt_test::ScopedVariable tmp("TMP", folder.c_str());
  char buffer[MAX_PATH] = "";
  // One more than the folder's name as it was set, for the separator that GetTempPathA adds.
  EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), folder.size() + 1);
  EXPECT_EQ(buffer, folder + "\\");
}

TEST_F(Folders, CreatingAndRemovingFailWithTheErrorsOfWindows) {
  const std::string sub = scratch_.Path("sub"), file = scratch_.Path("file.txt");
  ASSERT_TRUE(zrt_test::PutFile(file, "x"));
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesA(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  // Gives sub something to hold, so that removing it below fails with ERROR_DIR_NOT_EMPTY. It has
  // to be deleted before sub can be removed at the end.
  ASSERT_TRUE(zrt_test::PutFile(sub + "\\inner.txt", "y"));
  struct Case {
    const char* what;
    bool create;  // else remove
    std::string path;
    DWORD error;
  } cases[] = {
      {"a taken name", true, sub, ERROR_ALREADY_EXISTS},
      {"a file's name", true, file, ERROR_ALREADY_EXISTS},
      {"a missing folder on the way", true, scratch_.Path("no\\such"), ERROR_PATH_NOT_FOUND},
      {"a folder with something in it", false, sub, ERROR_DIR_NOT_EMPTY},
      {"a missing folder", false, scratch_.Path("missing"), ERROR_FILE_NOT_FOUND},
      {"a file", false, file, ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the round before left, so an error read below comes from this round's call.
    SetLastError(0);
    EXPECT_FALSE(c.create ? CreateDirectoryA(c.path.c_str(), nullptr)
                          : RemoveDirectoryA(c.path.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(zrt_test::Exists(file));
  EXPECT_TRUE(DeleteFileA((sub + "\\inner.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
  EXPECT_FALSE(zrt_test::Exists(sub));
}

TEST_F(Folders, AttributesTellFoldersFromFilesAndMissingNamesTheirError) {
  const std::string file = scratch_.Path("Hardware.ini");
  ASSERT_TRUE(zrt_test::PutFile(file, "[A]"));
  const DWORD fileAttributes = GetFileAttributesA(file.c_str());
  // INVALID_FILE_ATTRIBUTES has all its bits set, so it would pass for a folder when
  // FILE_ATTRIBUTE_DIRECTORY is tested. It has to be ruled out before a single bit is looked at.
  ASSERT_NE(fileAttributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA(scratch_.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {scratch_.Path("missing.ini"), ERROR_FILE_NOT_FOUND},
      {scratch_.Path("no\\such\\file"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(c.path.c_str()), INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST_F(Folders, FindingListsTheNamesThatMatchWithoutRegardToCase) {
  // x[1].txt is there for its brackets: they are plain characters in a Windows pattern, where a
  // shell pattern would read [1] as a set and look for x1.txt.
  for (const char* name : {"Hardware.ini", "hardware.new", "Detection.db", "x[1].txt"})
    ASSERT_TRUE(zrt_test::PutFile(scratch_.Path(name), "x"));
  ASSERT_TRUE(CreateDirectoryA(scratch_.Path("Folder").c_str(), nullptr));
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"*", {".", "..", "Hardware.ini", "hardware.new", "Detection.db", "x[1].txt", "Folder"}},
      {"HARDWARE.*", {"Hardware.ini", "hardware.new"}},
      {"*.ini", {"Hardware.ini"}},
      {"Detection.d?", {"Detection.db"}},
      {"x[1].txt", {"x[1].txt"}},
      {"folder", {"Folder"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(scratch_.Path(c.pattern)), c.names) << c.pattern;

  WIN32_FIND_DATAA entry;
  // A name without wildcards finds the folder's own entry and not what is in it.
  HANDLE find = FindFirstFileA(scratch_.Path("Folder").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(FindClose(find));
  find = FindFirstFileA(scratch_.Path("Detection.db").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // The file was made with the single character x, so its size is 1.
  EXPECT_EQ(entry.nFileSizeLow, 1u);
  EXPECT_TRUE(FindClose(find));

  // The two failures differ: a folder that exists but holds no match gives ERROR_FILE_NOT_FOUND,
  // while a pattern inside a missing folder gives ERROR_PATH_NOT_FOUND.
  DWORD error = 0;
  EXPECT_TRUE(Find(scratch_.Path("*.none"), &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Find(scratch_.Path("missing\\*"), &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

}  // namespace
