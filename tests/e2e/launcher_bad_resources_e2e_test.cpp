// The staged launcher with a resource library whose splash bitmap no decoder may take: its
// header claims a height of INT_MIN, or a pixel count whose byte size wraps 32 bits. The
// bitmap is refused, so the launcher starts without a splash, without crashing, and goes on to
// start the game.
#include <filesystem>
#include <string>

#include "tests/e2e/InstallFolder.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(BadResources, ARefusedSplashBitmapLeavesNoSplashAndTheGameStarts) {
  // Each variant library is built with the same texts and one of these bitmaps as BITMAP 5000.
  for (const char* variant : {"height_int_min", "size_wraps_32_bits"}) {
    SCOPED_TRACE(variant);
    InstallFolder folder;
    fs::copy_file(std::string(ZRT_BAD_RESOURCES_DIR) + "/" + variant + "/ZRTLauncherRes.dll",
                  folder.File("ZRTLauncherRes.dll"), fs::copy_options::overwrite_existing);
    const ProgramRun run = folder.RunLauncher("run=0");
    ASSERT_TRUE(run.ended) << "the launcher did not end";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(folder.Events("splash").empty()) << "a splash from a refused bitmap";
    EXPECT_TRUE(folder.MessageBoxes().empty()) << "the texts still load: nothing to say";
    EXPECT_TRUE(folder.HasRecord()) << "the game was not started";
    EXPECT_FALSE(fs::exists(folder.File("LauncherCrash.log")));
  }
}

// The staged library itself passes the same path with its splash: the variants differ from
// it in the bitmap alone.
TEST(BadResources, TheStagedLibraryShowsItsSplashOnTheSamePath) {
  InstallFolder folder;
  const ProgramRun run = folder.RunLauncher("run=0");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(folder.Events("splash").size(), 1u);
  EXPECT_TRUE(folder.HasRecord());
}

}  // namespace
