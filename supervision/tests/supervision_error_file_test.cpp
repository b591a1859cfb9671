// The report of the game's end: the table of codes, the error file's overlay of the exit code,
// and the finished flag that ends the launcher.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "supervision/GameErrorFile.h"
#include "supervision/GameLauncher.h"
#include "supervision/GameProcessState.h"
#include "text/text.h"


// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

GameProcessState g_gameProcessState;

namespace {

TEST(GameExitMessage, EveryCodeOfTheTable) {
  struct Case {
    DWORD code;
    const char* key;  // null: no message
    bool withSupport;
  };
  const Case cases[] = {
      {0, nullptr, false},
      {1, "STR_GAME_KILLED", false},
      {100, "ZRT_ERROR_ALREADY_RUNNING", true},
      {101, "ZRT_ERROR_NO_LAUNCHER", true},
      {102, nullptr, false},
      {200, "ZRT_ERROR_BF_NOT_FOUND", true},
      {300, "ZRT_ERROR_PC_BF_NOT_FOUND", true},
      {301, "ZRT_ERROR_PC_BF_READ_FAILED", true},
      {302, "ZRT_ERROR_PC_BF_INVALID_DATA", true},
      {400, "ZRT_ERROR_SOUND_BF_NOT_FOUND", true},
      {401, "ZRT_ERROR_LOCAL_SOUND_BF_NOT_FOUND", true},
      {1000, "ZRT_ERROR_ENGINE_INIT_FAILED", true},
      {1001, "ZRT_ERROR_NO_DISPLAY_MODE", true},
      {1002, "ZRT_ERROR_RESOURCE_CREATION_FAILED", true},
      {0xDEAD00, "STR_GAME_TIMEOUT", true},
      // every other code, among them the neighbours of the named ones and exception codes
      {2, "STR_GAME_CRASHED", true},
      {99, "STR_GAME_CRASHED", true},
      {103, "STR_GAME_CRASHED", true},
      {259, "STR_GAME_CRASHED", true},
      {1003, "STR_GAME_CRASHED", true},
      {0xDEAD01, "STR_GAME_CRASHED", true},
      {0xC0000005, "STR_GAME_CRASHED", true},
      {0x80000000, "STR_GAME_CRASHED", true},
      {0xFFFFFFFF, "STR_GAME_CRASHED", true},
  };
  for (const Case& c : cases) {
    GameExitMessage message = GameExitMessageFor(c.code);
    EXPECT_STREQ(message.key, c.key) << c.code;
    if (c.key != nullptr) {
      EXPECT_EQ(message.withSupport, c.withSupport) << c.code;
    }
  }
}

TEST(GameExitText, JoinsTheSupportTextWithALineFeed) {
  g_textTable.Store("STR_GAME_KILLED", "killed %%");
  g_textTable.Store("ZRT_ERROR_NO_DISPLAY_MODE", "no mode");
  g_textTable.Store("STR_CONTACT_SUPPORT", "call us");
  EXPECT_EQ(GameExitText(GameExitMessageFor(1)), "killed %");
  EXPECT_EQ(GameExitText(GameExitMessageFor(1001)), "no mode\ncall us");
  EXPECT_EQ(GameExitText(GameExitMessageFor(0)), "");
  g_textTable.Clear();
  EXPECT_EQ(GameExitText(GameExitMessageFor(1001)), "ZRT_ERROR_NO_DISPLAY_MODE\nSTR_CONTACT_SUPPORT");
}

// Runs each case in a fresh folder made the current directory.
class ErrorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zrt-errorfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA("/tmp");
    std::filesystem::remove_all(folder_);
  }
  void WriteErrorFile(const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen((folder_ + "/ZRTError.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  std::string folder_;
};

TEST_F(ErrorFileTest, AbsentFileLeavesTheExitCode) {
  EXPECT_EQ(GameErrorCode(0xC0000005), 0xC0000005u);
}

TEST_F(ErrorFileTest, FileBytesOverlayTheExitCodeLowestFirst) {
  struct Case {
    std::vector<unsigned char> bytes;
    DWORD exitCode, expected;
  };
  const Case cases[] = {
      {{0xE9, 0x03, 0x00, 0x00}, 0, 1001},
      {{0x00, 0x00, 0x00, 0x00}, 0xC0000005, 0},
      {{0x00, 0xAD, 0xDE, 0x00, 0x77, 0x88}, 1, 0xDEAD00},  // bytes after the fourth ignored
      {{0x01}, 0xC0000005, 0xC0000001},
      {{0x34, 0x12}, 0xAABBCCDD, 0xAABB1234},
      {{0x11, 0x22, 0x33}, 0xAABBCCDD, 0xAA332211},
      {{}, 0xAABBCCDD, 0xAABBCCDD},
  };
  for (const Case& c : cases) {
    WriteErrorFile(c.bytes);
    EXPECT_EQ(GameErrorCode(c.exitCode), c.expected) << c.bytes.size() << " bytes";
  }
}

TEST_F(ErrorFileTest, TheFileIsReadAgainAndNeverChanged) {
  WriteErrorFile({0x64, 0x00, 0x00, 0x00});
  EXPECT_EQ(GameErrorCode(0), 100u);
  EXPECT_EQ(GameErrorCode(1), 100u);
  FILE* file = std::fopen((folder_ + "/ZRTError.DAT").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(std::ftell(file), 4);
  std::fclose(file);
}

TEST_F(ErrorFileTest, ALockedFileLeavesTheExitCode) {
  WriteErrorFile({0x00, 0x00, 0x00, 0x00});
  HANDLE locked = CreateFileA("ZRTError.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GameErrorCode(1001), 1001u);
  CloseHandle(locked);
  EXPECT_EQ(GameErrorCode(1001), 0u);
}

TEST_F(ErrorFileTest, ANameThatIsNoRegularFileLeavesTheExitCodeWithoutWaiting) {
  // A FIFO without a writer would block an open for reading for ever: a watchdog ends the
  // program rather than letting the suite hang.
  alarm(30);
  ASSERT_EQ(std::system("mkfifo -m 600 ZRTError.DAT"), 0);  // a named pipe
  EXPECT_EQ(GameErrorCode(1001), 1001u);
  EXPECT_EQ(GameErrorCode(0), 0u);
  std::filesystem::remove("ZRTError.DAT");
  std::filesystem::create_directory("ZRTError.DAT");
  EXPECT_EQ(GameErrorCode(1001), 1001u);
  std::filesystem::remove("ZRTError.DAT");
  std::filesystem::create_symlink("/dev/zero", "ZRTError.DAT");  // would read as code 0
  EXPECT_EQ(GameErrorCode(1001), 1001u);
  alarm(0);
}

// Last in this program: the finished flag is never cleared.
TEST_F(ErrorFileTest, ReportWithoutMessageSetsFinishedAndTheWatchdogSaysEnd) {
  ASSERT_EQ(setenv("ZRT_OBJECTS_DIR", folder_.c_str(), 1), 0);  // named events of our own
  GameLauncher launcher;
  EXPECT_TRUE(launcher.CheckWatchdog());
  WriteErrorFile({0x00});  // exit code 1 overlaid to 0: no box
  ReportGameExit(1);
  EXPECT_TRUE(g_gameProcessState.IsFinished());
  EXPECT_FALSE(launcher.CheckWatchdog());
}

}  // namespace
