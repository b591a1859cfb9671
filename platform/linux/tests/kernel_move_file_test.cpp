// MoveFileExA against the Windows behaviour: replacing or keeping an existing name, the errors
// of missing files and folders, and a replacement that no reader ever sees as a missing file.
#include <atomic>
#include <string>
#include <thread>

#include "conformance.h"

namespace {

class MoveFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Made()); }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  void Write(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(zrt_test::PutFile(Path(name), text));
  }
  // The file's text, or "<none>".
  std::string Read(const std::string& name) const { return zrt_test::FileText(Path(name)); }

  zrt_test::ScratchFolder scratch_{"move"};
  const std::string folder_ = scratch_.Path();
};

TEST_F(MoveFile, ReplacesOrKeepsTheNewNameAsTheFlagsSay) {
  struct Case {
    const char* what;
    bool targetThere;
    DWORD flags;
    bool moved;
    DWORD error;
  } cases[] = {
      {"replaced", true, MOVEFILE_REPLACE_EXISTING, true, 0},
      {"replaced and flushed", true, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, true, 0},
      {"a free name, replacing", false, MOVEFILE_REPLACE_EXISTING, true, 0},
      {"a free name, not replacing", false, 0, true, 0},
      {"a taken name is kept", true, 0, false, ERROR_ALREADY_EXISTS},
      {"copying is not offered", false, 0x2 /* MOVEFILE_COPY_ALLOWED */, false,
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("new.tmp", "new");
    DeleteFileA(Path("Hardware.ini").c_str());
    if (c.targetThere) Write("Hardware.ini", "old");
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(Path("new.tmp").c_str(), Path("Hardware.ini").c_str(), c.flags) != 0,
              c.moved);
    if (!c.moved) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Read("Hardware.ini"), c.moved ? "new" : c.targetThere ? "old" : "<none>");
    EXPECT_EQ(Read("new.tmp"), c.moved ? "<none>" : "new");
  }
}

TEST_F(MoveFile, FailsWithTheErrorsOfWindows) {
  Write("file", "x");
  ASSERT_TRUE(CreateDirectoryA(Path("folder").c_str(), nullptr));
  const std::string file = Path("file"), folder = Path("folder");
  const std::string missing = Path("missing"), to = Path("to");
  const std::string inMissingFolder = Path("no/such/file");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    DWORD error;
  } cases[] = {
      {"no such file", missing.c_str(), to.c_str(), ERROR_FILE_NOT_FOUND},
      {"no folder for the new name", file.c_str(), inMissingFolder.c_str(), ERROR_PATH_NOT_FOUND},
      {"a folder is not replaced", file.c_str(), folder.c_str(), ERROR_ACCESS_DENIED},
      {"no source name", nullptr, folder.c_str(), ERROR_INVALID_PARAMETER},
      {"no new name", file.c_str(), nullptr, ERROR_INVALID_PARAMETER},
      {"an empty name", "", folder.c_str(), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(c.from, c.to, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(Read("file"), "x") << "a failed move leaves the file";
}

TEST_F(MoveFile, TakesWindowsPathsRelativeToTheCurrentDirectory) {
  Write("a.tmp", "a");
  char previous[MAX_PATH] = {};
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  const std::string windowsFolder = zrt_test::WindowsPath(folder_);
  EXPECT_TRUE(MoveFileExA("a.tmp", (windowsFolder + "\\b.ini").c_str(), 0));
  ASSERT_TRUE(SetCurrentDirectoryA(previous));
  EXPECT_EQ(Read("b.ini"), "a");
}

// The replacement is one step: a reader that opens the name in a loop always finds a file,
// and always a whole one.
TEST_F(MoveFile, AReaderNeverFindsTheReplacedNameMissing) {
  const std::string target = Path("Hardware.ini"), temporary = Path("Hardware.new");
  const std::string whole(20000, 'w');
  Write("Hardware.ini", whole);
  std::atomic<bool> done{false};
  std::atomic<int> misses{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      if (zrt_test::FileText(target) != whole) ++misses;
      ++reads;
    }
  });
  for (int i = 0; i < 300; ++i) {
    Write("Hardware.new", whole);
    ASSERT_TRUE(MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(misses, 0);
}

}  // namespace
