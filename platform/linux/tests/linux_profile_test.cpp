// What only the Linux layer can show of the profile functions: the temporary files of killed
// writers, memory bounded by the file's size (an address-space limit in a forked child), and
// the file's permissions and symbolic links kept.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32.h"

namespace {

class LinuxProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zrt-profile-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/Hardware.ini";
  }
  void TearDown() override {
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
  }

  void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadText() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string folder_;
  std::string path_;
};

// A writer killed between its temporary file and the rename leaves ".NAME.<pid>.<n>.tmp"; the
// next write of that file removes it, and only it.
TEST_F(LinuxProfile, AWriteRemovesTheTemporariesOfDeadWritersOfTheSameFile) {
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string deadPid = std::to_string(dead), livePid = std::to_string(getppid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".Hardware.ini." + deadPid + ".0.tmp", true},
      {".Hardware.ini." + deadPid + ".17.tmp", true},
      {".Hardware.ini." + livePid + ".0.tmp", false},       // its writer runs
      {".Other.ini." + deadPid + ".0.tmp", false},          // another file's
      {".Hardware.ini.new." + deadPid + ".0.tmp", false},   // another file's
      {".Hardware.ini." + deadPid + ".tmp", false},         // not a name the writer makes
      {".Hardware.ini.x" + deadPid + ".0.tmp", false},
      {"Hardware.ini." + deadPid + ".0.tmp", false},
  };
  for (const Case& c : cases) std::ofstream(folder_ + "/" + c.name) << "[A]\r\nhalf";
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "v", path_.c_str()));
  for (const Case& c : cases)
    EXPECT_EQ(access((folder_ + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  EXPECT_EQ(ReadText(), "[A]\r\nk=v\r\n");
}

// Lookups, lists and edits need memory in proportion to the file, with a small factor: each is
// run in a child whose address space may grow by only a few times the file's size. Files of
// very many short lines are the hard case (empty lines, distinct sections, distinct keys).
TEST_F(LinuxProfile, LargeFilesNeedMemoryInProportionToTheirSize) {
  const size_t kSize = 4u << 20;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty lines", std::string(kSize, '\n') + "[A]\nk=1\n"},
      {"distinct sections", ""},
      {"distinct keys", "[A]\r\nk=1\r\n"},
  };
  while (cases[1].text.size() < kSize)
    cases[1].text += "[S" + std::to_string(cases[1].text.size()) + "]\r\n";
  cases[1].text += "[A]\r\nk=1\r\n";
  while (cases[2].text.size() < kSize)
    cases[2].text += "key" + std::to_string(cases[2].text.size()) + "=1\r\n";
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(c.text);
    const size_t size = c.text.size();
    std::string().swap(c.text);
    std::vector<char> list(size + 2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // What the process has mapped now, plus eight times the file.
      std::ifstream statm("/proc/self/statm");
      unsigned long pages = 0;
      statm >> pages;
      const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + 8 * size;
      const struct rlimit bound = {limit, limit};
      if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(10);
      if (GetPrivateProfileIntA("A", "k", 0, path_.c_str()) != 1) _exit(11);
      const DWORD listSize = static_cast<DWORD>(list.size());
      if (GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), listSize, path_.c_str()) == 0)
        _exit(12);
      if (GetPrivateProfileStringA("A", nullptr, "", list.data(), listSize, path_.c_str()) == 0)
        _exit(13);
      if (!WritePrivateProfileStringA("A", "k", "2", path_.c_str())) _exit(14);
      if (GetPrivateProfileIntA("A", "k", 0, path_.c_str()) != 2) _exit(15);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "failed step " << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  }
}

TEST_F(LinuxProfile, ARewrittenFileKeepsItsPermissionsAndLinks) {
  WriteText("[A]\r\nk=1\r\n");
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = folder_ + "/Link.ini";
  ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "2", link.c_str()));
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is written through, not replaced";
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadText(), "[A]\r\nk=2\r\n");
}

}  // namespace
