// The staged launcher where its surroundings are hostile or unusual: a refused named-object
// folder, a library planted in the folder it is started from, and install folders deeper than
// the classic path limit. In each, it either works in its own folder or says why and starts
// nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/tests/conformance.h"  // ScopedVariable
#include "tests/e2e/InstallFolder.h"
#include "win32.h"

// After the platform headers: <sys/stat.h>, which GoogleTest includes, defines st_atime.
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using zrt_test::ScopedVariable;

const uid_t kNobody = 65534;

std::string SystemText(DWORD code) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                 GetSystemDefaultLangID(), text, 511, nullptr);
  return text;
}

// The only box of the run: an OK box captioned with the localised title, with this text.
void ExpectOnlyBox(const InstallFolder& folder, const std::string& text) {
  const std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], text);
  EXPECT_EQ(boxes[0]["buttons"], "OK");
  EXPECT_EQ(boxes[0]["caption"], ShownText("STR_ZRT_TITLE"));
}

// --- the named-object folder -------------------------------------------------------------------

enum class FolderFault { OwnButOpenToAll, SymbolicLink, OtherUsersFolder };

// Turns the run's namespace folder (ZRT_OBJECTS_DIR) into the faulty kind.
void Spoil(const std::string& objects, const std::string& elsewhere, FolderFault fault) {
  switch (fault) {
    case FolderFault::OwnButOpenToAll:
      ASSERT_EQ(chmod(objects.c_str(), 0777), 0);
      break;
    case FolderFault::SymbolicLink:
      fs::remove_all(objects);
      fs::create_directory(elsewhere);
      ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
      fs::create_directory_symlink(elsewhere, objects);
      break;
    case FolderFault::OtherUsersFolder:
      ASSERT_EQ(chmod(objects.c_str(), 0755), 0);
      ASSERT_EQ(chown(objects.c_str(), kNobody, kNobody), 0);
      break;
  }
}

TEST(LauncherFaults, ARefusedObjectFolderIsSaidAndNothingStartsWhileAnOwnLooseOneIsMadePrivate) {
  struct Case {
    FolderFault fault;
    const char* reason;  // in the box; null: the folder is tightened and the game runs
  } cases[] = {
      {FolderFault::OwnButOpenToAll, nullptr},
      {FolderFault::SymbolicLink, "it is a symbolic link"},
      {FolderFault::OtherUsersFolder, "it belongs to another user"},
  };
  for (const Case& c : cases) {
    if (c.fault == FolderFault::OtherUsersFolder && geteuid() != 0) continue;  // root only
    SCOPED_TRACE(c.reason ? c.reason : "own folder open to all");
    InstallFolder folder;
    const std::string objects = std::getenv("ZRT_OBJECTS_DIR");
    Spoil(objects, folder.File("elsewhere"), c.fault);

    // This process meets the same folder: its failure's text is the one the box must show.
    HANDLE probe = CreateMutexA(nullptr, FALSE, "ZRT_Probe");
    const DWORD error = probe ? ERROR_SUCCESS : GetLastError();
    if (probe) CloseHandle(probe);

    const ProgramRun run = folder.RunLauncher("exit=0");
    EXPECT_TRUE(run.ended) << "the launcher did not end";
    if (!c.reason) {
      EXPECT_NE(probe, nullptr);
      EXPECT_TRUE(folder.HasRecord()) << "the game was not started";
      EXPECT_TRUE(folder.MessageBoxes().empty());
      struct stat info;
      ASSERT_EQ(lstat(objects.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder was not made private";
      continue;
    }
    ASSERT_EQ(probe, nullptr);
    const std::string reason = SystemText(error);
    EXPECT_NE(reason.find(objects), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    ExpectOnlyBox(folder, ShownText("STR_SHARED_OBJECTS_FAILED", reason));
    EXPECT_FALSE(folder.HasRecord()) << "a game was started without single-instance protection";
    EXPECT_FALSE(fs::exists(folder.File("Hardware.ini"))) << "detection ran";
    if (c.fault == FolderFault::OtherUsersFolder) {
      EXPECT_EQ(chown(objects.c_str(), geteuid(), getegid()), 0);
    }
  }
}

// A folder path too long for the system (5,000 characters) is refused like any other folder:
// the box names it by its start and end, in a text short enough for a system text's buffer,
// never as "Unknown Error".
TEST(LauncherFaults, AnObjectFolderPathTooLongForTheSystemIsRefusedByName) {
  InstallFolder folder;
  const std::string objects = folder.File("objects-" + std::string(5000, 'o') + "-end");
  folder.UseObjectsFolder(objects);
  HANDLE probe = CreateMutexA(nullptr, FALSE, "ZRT_Probe");
  ASSERT_EQ(probe, nullptr);
  const std::string reason = SystemText(GetLastError());
  EXPECT_EQ(reason.find(objects.substr(0, 100)), reason.find("\"") + 1) << reason;
  EXPECT_NE(reason.find(objects.substr(objects.size() - 100) + "\" cannot be used: "),
            std::string::npos)
      << reason;

  const ProgramRun run = folder.RunLauncher("exit=0");
  EXPECT_TRUE(run.ended) << "the launcher did not end";
  ExpectOnlyBox(folder, ShownText("STR_SHARED_OBJECTS_FAILED", reason));
  EXPECT_FALSE(folder.HasRecord()) << "a game was started without single-instance protection";
}

// --- libraries in the starting folder ----------------------------------------------------------

TEST(LauncherFaults, AResourceLibraryInTheFolderStartedFromIsNeverLoaded) {
  InstallFolder folder;
  folder.Remove("ZRTLauncherRes.dll");
  const std::string start = folder.File("started-from");
  fs::create_directory(start);
  fs::copy_file(StagedFile("ZRTLauncherRes.dll"), start + "/ZRTLauncherRes.dll");
  ProgramRun run;
  {
    ScopedVariable startingFolder("TMPDIR", start);  // RunLauncher starts from the temp folder
    run = folder.RunLauncher("exit=0");
  }
  EXPECT_TRUE(run.ended);
  // Had the planted copy been loaded, the texts would have loaded and the game would have run.
  const std::vector<nlohmann::json> boxes = folder.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Unable to load resource file");
  EXPECT_EQ(boxes[0]["buttons"], "OK");
  EXPECT_NE(boxes[0]["caption"], ShownText("STR_ZRT_TITLE")) << "the planted texts were read";
  EXPECT_FALSE(folder.HasRecord()) << "the game was started";
}

// --- deep install folders ----------------------------------------------------------------------

// A folder below base whose path has exactly length characters, in segments of at most 50.
std::string DeepFolder(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    const size_t room = length - path.size() - 1;  // one for the separator
    const size_t segment = room > 60 ? 50 : room;
    path += "/" + std::string(segment, 'd');
  }
  return path;
}

TEST(LauncherFaults, AnInstallFolderOfAnyDepthIsWorkedInAndNoAncestorsGameRuns) {
  for (size_t length : {259u, 300u, 600u}) {
    SCOPED_TRACE("install folder of " + std::to_string(length) + " characters");
    InstallFolder folder;
    const std::string deep = DeepFolder(folder.Path(), length);
    ASSERT_EQ(deep.size(), length);
    fs::create_directories(deep);
    for (const char* name :
         {"ZRTLauncher", "ZRT.exe", "ZRTLauncherRes.dll", "HwSurvey.dll", "IMAGEHLP.DLL"})
      fs::rename(folder.File(name), deep + "/" + name);
    // Every ancestor holds a game: a launcher that lost its way would start one of them.
    std::vector<std::string> ancestors;
    for (fs::path p = fs::path(deep).parent_path(); p.string().size() >= folder.Path().size();
         p = p.parent_path()) {
      ancestors.push_back(p.string());
      fs::copy_file(deep + "/ZRT.exe", p / "ZRT.exe");
    }
    // RunLauncher starts the link; the launcher's own name is where the link leads.
    fs::create_symlink(deep + "/ZRTLauncher", folder.File("ZRTLauncher"));

    const ProgramRun run = folder.RunLauncher("exit=0");
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(folder.MessageBoxes().empty()) << folder.MessageBoxes().at(0)["text"];
    ASSERT_TRUE(folder.HasRecord()) << "no game was started";
    EXPECT_EQ(folder.Record()["cwd"], deep) << "the game was started in another folder";
    EXPECT_TRUE(fs::exists(deep + "/Hardware.ini"));
    EXPECT_TRUE(fs::exists(deep + "/Detection.db"));
    for (const std::string& ancestor : ancestors) {
      for (const char* written : {"Hardware.ini", "Detection.db", "Detection.log"})
        EXPECT_FALSE(fs::exists(ancestor + "/" + written)) << ancestor << "/" << written;
    }
  }
}

}  // namespace
