// Loading the text table from the resource library, and what the library carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "framework.h"
#include "tests/support/test_helpers.h"
#include "text/lookup_text.h"
#include "text/message_keys.h"
#include "text/text_lines.h"
#include "text/text_loader.h"
#include "text/text_table.h"
#include "win32.h"

namespace {

// Each test names the folder that holds the library as a system library folder, searched
// after the executable's own folder (which holds none), and unloads the library again at the
// end. The current directory is never searched.
class LoadTextTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_textTable.Clear(); }
  void TearDown() override {
    UnloadResourceLibrary();
    unsetenv("LD_LIBRARY_PATH");
    g_textTable.Clear();
  }
  static void LibraryFolder(const std::string& folder) {
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
  }
};

TEST_F(LoadTextTableTest, FailsWithoutTheLibrary) {
  LibraryFolder(TEXT_FIXTURE_DIR "/none");
  EXPECT_FALSE(LoadTextTable());
  EXPECT_EQ(g_textTable.size(), 0u);
}

TEST_F(LoadTextTableTest, FailsAndKeepsTableEmptyWhenTheTextResourceIsMissingOrEmpty) {
  for (const char* fixture : {"notext", "empty"}) {
    LibraryFolder(std::string(TEXT_FIXTURE_DIR) + "/" + fixture);
    EXPECT_FALSE(LoadTextTable()) << fixture;
    EXPECT_EQ(g_textTable.size(), 0u) << fixture;
    UnloadResourceLibrary();
  }
}

TEST_F(LoadTextTableTest, LoadsEveryTextOfTheStagedLibrary) {
  LibraryFolder(ZRT_DIST_DIR);
  ASSERT_TRUE(LoadTextTable());
  // The table must hold what the source file says, read here without the library.
  const std::string source = FileBytes(ENGLISH_TEXTS);
  TextTable expected;
  SplitTextLines(source.data(), source.size(), [&](size_t first, size_t last) {
    ParseTextLine(expected, source.data(), first, last);
  });
  EXPECT_EQ(g_textTable.size(), expected.size());
  for (const MessageKey& key : kMessageKeys) {
    const std::optional<std::string_view> text = g_textTable.Find(key.key);
    ASSERT_TRUE(text) << key.key;
    EXPECT_EQ(text, expected.Find(key.key)) << key.key;
  }
}

// The table refers to the texts in the library's bytes: its own reference keeps them there
// after UnloadResourceLibrary, as a launch thread may still look up its message, and goes
// with the table.
TEST_F(LoadTextTableTest, TextsOutliveTheUnloadOfTheLibraryUntilTheTableIsCleared) {
  LibraryFolder(ZRT_DIST_DIR);
  ASSERT_TRUE(LoadTextTable());
  const std::string title(g_textTable.Find("STR_ZRT_TITLE").value_or("(none)"));
  UnloadResourceLibrary();
  ASSERT_NE(GetModuleHandleA("ZRTLauncherRes.dll"), nullptr);
  EXPECT_EQ(LookupText("STR_ZRT_TITLE"), title);
  EXPECT_NE(title, "STR_ZRT_TITLE");
  g_textTable.Clear();
  EXPECT_EQ(GetModuleHandleA("ZRTLauncherRes.dll"), nullptr);
  EXPECT_EQ(LookupText("STR_ZRT_TITLE"), "STR_ZRT_TITLE");
}

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST_F(LoadTextTableTest, LibraryCarriesTheSplashAsA24BitDeviceIndependentBitmap) {
  LibraryFolder(ZRT_DIST_DIR);
  ASSERT_TRUE(LoadTextTable());
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(5000), RT_BITMAP);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(5000), RT_BITMAP);
  ASSERT_NE(resource, nullptr);
  const DWORD size = SizeofResource(module, resource);
  ASSERT_GE(size, 40ul);
  const auto* dib = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
  ASSERT_NE(dib, nullptr);
  const int32_t width = static_cast<int32_t>(Le32(dib + 4));
  const int32_t height = static_cast<int32_t>(Le32(dib + 8));
  EXPECT_EQ(Le32(dib), 40u);                 // BITMAPINFOHEADER, no file header before it
  EXPECT_GE(width, 400);
  EXPECT_GE(height < 0 ? -height : height, 240);
  EXPECT_EQ(dib[14] | dib[15] << 8, 24);     // bits per pixel
  EXPECT_EQ(Le32(dib + 16), 0u);             // BI_RGB
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  EXPECT_EQ(size, 40 + stride * static_cast<uint32_t>(height < 0 ? -height : height));
}

}  // namespace
