// "Hardware.ini" through the staged launcher: a rebuild killed at any instant leaves the old
// file or the whole new one, and the next start keeps or rebuilds it as it should; the
// player's don't-display choice made on a first run is stored; values of any length are
// written whole, a full disk loses nothing, and a file cut short is rebuilt. The tests of the
// HardwareConfiguration suite run on both builds.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/InstallFolder.h"
#include "win32.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kDescriptionKey[] = "directx/d3dadapter/0/description";

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A machine that meets every requirement, with this card description and, on the judged
// adapter, 'modes' more distinct display modes: a long Resolutions value, so that every write
// of a rebuild after it takes longer and the rebuild is a wide target.
std::string ResultsWithModes(const std::string& description, int modes) {
  std::string results = std::regex_replace(
      SampleResults("meets-requirements.results"),
      std::regex("^" + std::string(kDescriptionKey) + " = .*$", std::regex::multiline),
      std::string(kDescriptionKey) + " = " + description);
  std::ostringstream more;
  for (int i = 0; i < modes; ++i) {
    more << "directx/d3dadapter/0/modes/width = " << 1024 + i % 1000 << "\n"
         << "directx/d3dadapter/0/modes/height = " << 768 + i / 1000 << "\n"
         << "directx/d3dadapter/0/modes/bpp = 32\n";
  }
  return results + "\n" + more.str();
}

// The names in the folder that a finished run must not leave: the rebuild's file and the
// profile writer's temporary files.
std::vector<std::string> Leftovers(const InstallFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    if (name == "Hardware.new" || (name[0] == '.' && name.size() > 4 &&
                                   name.compare(name.size() - 4, 4, ".tmp") == 0))
      names.push_back(name);
  }
  return names;
}

// While it lives, the programs of a launcher that dies become this process's children, so
// that a trial can wait for the game of a launcher it killed. Such a game may have been
// started a moment before the kill and hold "ZRT_Game" only later: left running, it would read
// the file the next trial puts back and make the next launcher see a game running.
class AdoptedGames {
 public:
  AdoptedGames() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptedGames() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  AdoptedGames(const AdoptedGames&) = delete;
  AdoptedGames& operator=(const AdoptedGames&) = delete;

  // Waits until every child of this process has ended.
  static void WaitForAll() {
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
  }
};

std::string Value(const InstallFolder& folder, const char* section, const char* key) {
  char value[256];
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value,
                           folder.File("Hardware.ini").c_str());
  return value;
}

// The creations, renames and deletions in one folder, queued by the kernel from the moment
// of construction.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
    if (fd_ >= 0)
      inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
  }
  ~FolderWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // True when an event in 'mask' for 'name' has arrived or arrives within timeoutMs; the
  // events up to it are taken, later ones stay for the next call.
  bool Saw(const std::string& name, uint32_t mask, int timeoutMs) {
    if (TakeUpTo(name, mask)) return true;
    pollfd ready{fd_, POLLIN, 0};
    for (int wait = timeoutMs; poll(&ready, 1, wait) == 1; wait = 0) Read();
    return TakeUpTo(name, mask);
  }

 private:
  // Takes one read's worth of queued events.
  void Read() {
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(fd_, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len) pending_.push_back({event->name, event->mask});
      at += sizeof(inotify_event) + event->len;
    }
  }

  struct Event {
    std::string name;
    uint32_t mask;
  };

  bool TakeUpTo(const std::string& name, uint32_t mask) {
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (pending_[i].name == name && (pending_[i].mask & mask)) {
        pending_.erase(pending_.begin(), pending_.begin() + i + 1);
        return true;
      }
    }
    return false;
  }

  std::vector<Event> pending_;
  int fd_;
};

// The first run with card A leaves the old file; a run with card B over it gives the complete
// new one, and shows how long a rebuild takes here. Then each trial puts the old file back,
// starts the launcher with card B and kills it (SIGKILL) at a spread instant of the rebuild:
// it must leave the old file or the new one, byte for byte. The next start must rebuild an
// old file and keep a new one (a key of the test's own survives only a kept file).
TEST(HardwareIniRebuild, AKilledRebuildLeavesTheOldOrTheWholeNewFile) {
  const int kModes = 6000;
  const int kTrials = 30;
  AdoptedGames adopted;
  InstallFolder folder;
  const std::string ini = folder.File("Hardware.ini");
  folder.WriteResults(ResultsWithModes("Old Card", kModes));
  ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  const std::string oldFile = FileBytes(ini);
  ASSERT_NE(oldFile.find("Description=Old Card"), std::string::npos);
  folder.WriteResults(ResultsWithModes("New Card", kModes));

  // Starts the launcher and waits for its rebuild to begin ("Hardware.new" appears); then kills
  // it killAfterMs later, or, when killAfterMs is negative, watches it to the end and gives
  // the rebuild's duration. False when no rebuild was seen. The folder is watched through
  // inotify, so a rebuild is seen even when this process is not scheduled while it runs.
  double rebuildMs = 0;
  auto startAndWatch = [&](double killAfterMs) {
    FolderWatch watch(folder.Path());
    const pid_t launcher = folder.StartLauncher("run=0");
    bool seen = false, ended = false;
    for (int i = 0; i < 2000 && !seen && !ended; ++i) {
      ended = waitpid(launcher, nullptr, WNOHANG) == launcher;
      seen = watch.Saw("Hardware.new", IN_CREATE | IN_MOVED_TO, ended ? 0 : 10);
    }
    if (ended) {
      AdoptedGames::WaitForAll();
      return seen;
    }
    const Clock::time_point began = Clock::now();
    if (killAfterMs < 0) {
      for (int i = 0; i < 2000; ++i) {
        if (watch.Saw("Hardware.new", IN_MOVED_FROM | IN_DELETE, 10)) break;
      }
      rebuildMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    } else {
      std::this_thread::sleep_until(began + std::chrono::duration<double, std::milli>(killAfterMs));
      kill(launcher, SIGKILL);
    }
    AdoptedGames::WaitForAll();
    return seen;
  };
  ASSERT_TRUE(startAndWatch(-1)) << "no rebuild was seen";
  const std::string newFile = FileBytes(ini);
  ASSERT_NE(newFile.find("Description=New Card"), std::string::npos);
  ASSERT_NE(newFile.find("ZEnableFix="), std::string::npos);

  // The next start after a kill: keeps a new file, rebuilds an old one.
  auto checkNextStart = [&](bool leftNew) {
    ASSERT_TRUE(WritePrivateProfileStringA("VIDEO", "LeftByTheTest", "1", ini.c_str()));
    ASSERT_TRUE(folder.RunLauncher("run=0").ended);
    EXPECT_EQ(Value(folder, "VIDEO", "LeftByTheTest") == "1", leftNew)
        << "a new file must be kept, an old one rebuilt";
    if (!leftNew) {
      EXPECT_EQ(FileBytes(ini), newFile);
    }
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
  };
  int leftOld = 0, leftNew = 0;
  bool checkedOld = false, checkedNew = false;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Spread over the rebuild and past its end: a rebuild under load takes longer than the
    // one measured.
    const double killAfter = rebuildMs * 3 * trial / (kTrials - 1);
    SCOPED_TRACE("killed " + std::to_string(killAfter) + " ms into a rebuild of " +
                 std::to_string(rebuildMs) + " ms");
    WriteBytes(ini, oldFile);
    ASSERT_TRUE(startAndWatch(killAfter)) << "no rebuild was seen";
    const std::string left = FileBytes(ini);
    const bool isOld = left == oldFile, isNew = left == newFile;
    ASSERT_TRUE(isOld || isNew) << "a part of a file was left:\n" << left.substr(0, 400);
    leftOld += isOld;
    leftNew += isNew;
    // A full start takes seconds (the launcher waits for its timer): one of each outcome.
    if (isOld ? !checkedOld : !checkedNew) {
      (isOld ? checkedOld : checkedNew) = true;
      checkNextStart(isNew);
    }
  }
  std::printf("rebuild %.2f ms; %d kills: %d left the old file, %d the new one\n", rebuildMs,
              kTrials, leftOld, leftNew);
  EXPECT_GT(leftOld, 0) << "no kill landed inside the rebuild";
}

// Files of this process and of the programs it starts may grow to 'bytes' only, as on a disk
// that is full; a write past it fails (EFBIG) instead of ending the writer.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

// A rebuild in which a write fails (here the new card's long Resolutions value) is never put
// in place: the old file stays whole, and nothing of the rebuild is left.
TEST(HardwareIniRebuild, AFailedWriteLeavesTheOldFile) {
  InstallFolder folder;
  const std::string ini = folder.File("Hardware.ini");
  folder.WriteResults(ResultsWithModes("Old Card", 10));
  ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  const std::string oldFile = FileBytes(ini);
  ASSERT_NE(oldFile.find("Description=Old Card"), std::string::npos);
  ASSERT_LT(oldFile.size(), 4096u);
  folder.WriteResults(ResultsWithModes("New Card", 6000));
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  }
  EXPECT_EQ(FileBytes(ini), oldFile);
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
}

// Tick + Yes in the first run's dialog (the run that builds the file) is stored, and the
// second run shows no dialog; without the tick the second run asks again.
TEST(HardwareIniChoice, AChoiceMadeOnTheFirstRunIsStored) {
  const struct {
    const char* name;
    const char* script;
    const char* stored;
    size_t secondRunDialogs;
  } cases[] = {
      {"ticked, Yes", "click 1002\nOK\nclick 1\n", "1", 0},
      {"Yes only", "click 1\n", "<none>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFolder folder;
    folder.WriteScript(c.script);
    ASSERT_TRUE(folder.RunLauncher("run=0", 60000, "-fail").ended);
    ASSERT_EQ(folder.Dialogs().size(), 1u);
    EXPECT_TRUE(folder.HasRecord()) << "the game was not launched";
    EXPECT_EQ(Value(folder, "CONFIG", "Version"), "1");
    EXPECT_EQ(Value(folder, "CONFIG", "DontDisplayErrors"), c.stored);

    folder.WriteScript("click 1\n");
    folder.ClearRecord();
    ASSERT_TRUE(folder.RunLauncher("run=0", 60000, "-fail").ended);
    EXPECT_EQ(folder.Dialogs().size(), 1u + c.secondRunDialogs);
    EXPECT_TRUE(folder.HasRecord()) << "the game was not launched";
  }
}

// --- on both builds ---------------------------------------------------------------------------

const char kTickAndYes[] = "click 1002\nOK\nclick 1\n";

// The file's bytes from "Key=" up to its line end, or "<none>".
std::string RawValue(const std::string& file, const std::string& key) {
  const size_t at = file.find("\n" + key + "=");
  if (at == std::string::npos) return "<none>";
  const size_t begin = at + key.size() + 2;
  return file.substr(begin, file.find("\r\n", begin) - begin);
}

// Values far longer than the 32,767 characters that the platform's profile functions handle:
// every mode of 10,000 is there, in order, and the rest of the file after it.
TEST(HardwareConfiguration, TenThousandModesAreWrittenWhole) {
  const int kModes = 10000;
  InstallFolder folder;
  folder.WriteResults(ResultsWithModes("Many Modes Card", kModes));
  ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  const std::string file = FileBytes(folder.File("Hardware.ini"));
  const std::string modes = RawValue(file, "Resolutions");
  std::string expected;
  for (int i = 1; i < kModes; ++i)  // the first is one of the sample's own modes
    expected += ", " + std::to_string(1024 + i % 1000) + "," + std::to_string(768 + i / 1000) +
                ",32";
  ASSERT_GT(modes.size(), 100000u);
  EXPECT_EQ(modes.substr(modes.size() - expected.size()), expected);
  EXPECT_EQ(modes.find("?"), std::string::npos);
  EXPECT_NE(file.find("\r\n[CAPS]\r\n"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 14), "ZEnableFix=0\r\n");
}

// The install folder on a file system of its own with no byte left: a small tmpfs mounted over
// it, holding the folder's files and a filler up to its last byte. Without the right to mount,
// the programs' files are limited to the size the folder needs (RLIMIT_FSIZE), which fails
// their writes the same way.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& folder) : folder_(folder) {
    const std::string aside = folder + ".aside";
    fs::rename(folder, aside);
    fs::create_directory(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=48m,mode=0700") == 0;
    for (const auto& entry : fs::directory_iterator(aside))
      fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    fs::remove_all(aside);
    if (mounted_) {
      Fill(folder + "/filler");
    } else {
      limit_ = std::make_unique<FileSizeLimit>(4096);
    }
  }
  ~FullFileSystem() {
    limit_.reset();
    if (!mounted_) return;
    const std::string kept = folder_ + ".kept";
    fs::create_directory(kept);
    fs::remove(folder_ + "/filler");
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::copy_file(entry.path(), kept + "/" + entry.path().filename().string());
    umount2(folder_.c_str(), MNT_DETACH);
    fs::remove_all(folder_);
    fs::rename(kept, folder_);
  }
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

 private:
  static void Fill(const std::string& path) {
    std::FILE* filler = std::fopen(path.c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fputc('f', filler) != EOF) {
    }
    std::fclose(filler);
  }

  std::string folder_;
  bool mounted_ = false;
  std::unique_ptr<FileSizeLimit> limit_;
};

// A rebuild on a full disk never replaces the old file, and a first run there leaves no file at
// all, not an empty one; nothing of the rebuild stays, and the game starts as it does whenever
// the folder cannot be written (nothing is shown).
TEST(HardwareConfiguration, AFullDiskKeepsTheOldFileAndAFirstRunLeavesNone) {
  for (const bool firstRun : {false, true}) {
    SCOPED_TRACE(firstRun ? "first run" : "new card over an old file");
    InstallFolder folder;
    const std::string ini = folder.File("Hardware.ini");
    if (!firstRun) {
      folder.WriteResults(ResultsWithModes("Old Card", 10));
      ASSERT_TRUE(folder.RunLauncher("run=0").ended);
    }
    const std::string oldFile = FileBytes(ini);
    ASSERT_EQ(oldFile.empty(), firstRun);
    folder.WriteResults(ResultsWithModes("New Card", 2000));
    folder.ClearRecord();
    {
      FullFileSystem full(folder.Path());
      ASSERT_TRUE(folder.RunLauncher("run=0").ended);
    }
    EXPECT_EQ(fs::exists(ini), !firstRun);
    EXPECT_EQ(FileBytes(ini), oldFile);
    EXPECT_FALSE(fs::exists(folder.File("Hardware.new")));
    EXPECT_TRUE(folder.HasRecord()) << "the game was not started";
    EXPECT_TRUE(folder.MessageBoxes().empty());
  }
}

// A file cut short at a section's start or inside a value is rebuilt as a missing one is, and
// the choice it holds is not trusted: the dialog is shown again.
TEST(HardwareConfiguration, AFileCutShortIsRebuiltAndItsChoiceIgnored) {
  InstallFolder folder;
  const std::string ini = folder.File("Hardware.ini");
  ASSERT_TRUE(folder.RunLauncher("run=0").ended);
  const std::string rebuilt = FileBytes(ini);
  ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "DontDisplayErrors", "1", ini.c_str()));
  const std::string whole = FileBytes(ini);
  std::vector<std::pair<std::string, size_t>> cuts;
  for (const char* section : {"[VIDEO]", "[D3DFMT_R5G6B5]", "[D3DFMT_X8R8G8B8]", "[CAPS]"})
    cuts.emplace_back(std::string("before ") + section, whole.find(std::string("\n") + section) + 1);
  for (const char* key : {"Resolutions=", "TextureFormats=", "ZEnableFix="})
    cuts.emplace_back(std::string("inside ") + key,
                      whole.find(key) + std::strlen(key) + (key[0] == 'Z' ? 0 : 10));
  for (const auto& [name, cut] : cuts) {
    SCOPED_TRACE(name);
    ASSERT_LT(cut, whole.size());
    WriteBytes(ini, whole.substr(0, cut));
    const size_t dialogsBefore = folder.Dialogs().size();
    folder.WriteScript("click 1\n");
    ASSERT_TRUE(folder.RunLauncher("run=0", 60000, "-fail").ended);
    EXPECT_EQ(folder.Dialogs().size(), dialogsBefore + 1) << "the torn file's choice was trusted";
    EXPECT_EQ(FileBytes(ini), rebuilt);
  }
}

// Descriptions that the profile reads do not give back as written (in quotes; longer than
// their 255-byte buffer) still match the stored one: the choice ticked in the first run holds in
// the second and the third.
TEST(HardwareConfiguration, QuotedAndLongDescriptionsKeepTheChoice) {
  const std::string descriptions[] = {"\"RADEON 9800 PRO\"", "'RADEON 9800 PRO'",
                                      std::string(255, 'R'), "RADEON " + std::string(393, 'X')};
  for (const std::string& description : descriptions) {
    SCOPED_TRACE(description.substr(0, 20) + " (" + std::to_string(description.size()) + ")");
    InstallFolder folder;
    folder.WriteResults(ResultsWithModes(description, 0));
    for (int run = 1; run <= 3; ++run) {
      folder.WriteScript(run == 1 ? kTickAndYes : "");
      ASSERT_TRUE(folder.RunLauncher("run=0", 60000, "-fail").ended);
      EXPECT_EQ(folder.Dialogs().size(), 1u) << "run " << run;
      const std::string file = FileBytes(folder.File("Hardware.ini"));
      EXPECT_EQ(RawValue(file, "Description"), description) << "run " << run;
      EXPECT_EQ(RawValue(file, "DontDisplayErrors"), "1") << "run " << run;
    }
  }
}

}  // namespace
