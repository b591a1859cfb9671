// MoveFileExA against the Windows behaviour: replacing or keeping an existing name, the errors
// of missing files and folders, and a replacement that no reader ever sees as a missing file.
#include <atomic>
#include <string>
#include <thread>

#include "conformance.h"

namespace {

class FileMoves : public ::testing::Test {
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

TEST_F(FileMoves, ReplacesOrKeepsTheNewNameAsTheFlagsSay) {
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
      {"copying allowed, but not needed", true, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING,
       true, 0},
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

TEST_F(FileMoves, FailsWithTheErrorsOfWindows) {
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
      {"no source name", nullptr, folder.c_str(), ERROR_PATH_NOT_FOUND},
      {"an empty name", "", folder.c_str(), ERROR_PATH_NOT_FOUND},
      {"an empty new name", file.c_str(), "", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(c.from, c.to, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(Read("file"), "x") << "a failed move leaves the file";
  if (ZRT_ON_LAYER("a null new name is refused; Wine deletes the file, which the platform does "
                   "only at the next start, with MOVEFILE_DELAY_UNTIL_REBOOT")) {
    EXPECT_FALSE(MoveFileExA(file.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Read("file"), "x");
  }
}

TEST_F(FileMoves, TakesWindowsPathsRelativeToTheCurrentDirectory) {
  Write("a.tmp", "a");
  char previous[MAX_PATH] = {};
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  const std::string windowsFolder = zrt_test::WindowsPath(folder_);
  EXPECT_TRUE(MoveFileExA("a.tmp", (windowsFolder + "\\b.ini").c_str(), 0));
  ASSERT_TRUE(SetCurrentDirectoryA(previous));
  EXPECT_EQ(Read("b.ini"), "a");
}

// A move changes two names: it is refused while the file, or the one it would replace, is open
// without sharing deletion, and then nothing changes.
TEST_F(FileMoves, OpenHandlesThatDoNotShareDeletionRefuseTheMove) {
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const bool wineRefusesOpenTargets =
      ZRT_ON_WINE("Wine refuses to replace a file that is open, even one shared for deletion");
  struct Case {
    const char* what;
    const char* held;
    DWORD share;
    bool moves;
  } cases[] = {
      {"the file, not shared for deletion", "new.tmp", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"the file, shared for deletion", "new.tmp", all, true},
      {"the replaced file, not shared for deletion", "Hardware.ini",
       FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"the replaced file, shared for deletion", "Hardware.ini", all, !wineRefusesOpenTargets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("new.tmp", "new");
    Write("Hardware.ini", "old");
    HANDLE holder = CreateFileA(Path(c.held).c_str(), GENERIC_READ, c.share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(Path("new.tmp").c_str(), Path("Hardware.ini").c_str(),
                          MOVEFILE_REPLACE_EXISTING) != FALSE,
              c.moves);
    if (!c.moves) {
      EXPECT_EQ(GetLastError(),
                std::string(c.held) == "Hardware.ini" && wineRefusesOpenTargets
                    ? ERROR_ACCESS_DENIED
                    : ERROR_SHARING_VIOLATION);
    }
    CloseHandle(holder);
    EXPECT_EQ(Read("Hardware.ini"), c.moves ? "new" : "old");
    EXPECT_EQ(Read("new.tmp"), c.moves ? "<none>" : "new");
  }
}

// The replacement is one step: a reader that opens the name in a loop always finds a file,
// and always a whole one.
TEST_F(FileMoves, AReaderNeverFindsTheReplacedNameMissing) {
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
  int moved = 0;
  for (int i = 0; i < 300; ++i) {
    Write("Hardware.new", whole);
    if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) ++moved;
  }
  done = true;
  reader.join();
  if (!ZRT_ON_WINE("Wine, as Windows before its renames with POSIX semantics, refuses to "
                   "replace a file that is open, even one shared for deletion")) {
    EXPECT_EQ(moved, 300);
  }
  EXPECT_GT(reads, 0);
  EXPECT_EQ(misses, 0);
}

}  // namespace
