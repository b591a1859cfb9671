// The profile functions against the Windows behaviour: case-insensitive names, trimmed blanks,
// where new keys and sections go, deletion, enumeration lists, truncation, quotes, integers,
// and whole-file replacement that no reader or second writer ever sees half done.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"

namespace {

class Profile : public ::testing::Test {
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
  std::string Get(const char* section, const char* key, const char* fallback = "<default>") {
    char buffer[256];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path_.c_str());
    return buffer;
  }
  int FilesInFolder() const {
    return system(("test $(ls -A '" + folder_ + "' | wc -l) -eq 1").c_str()) == 0 ? 1 : 0;
  }

  std::string folder_;
  std::string path_;
};

TEST_F(Profile, WrittenValuesReadBackWhateverTheCaseOfNames) {
  ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "Version", "1", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("VIDEO", "Description", "Card  X = 2", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("config", "DONTDISPLAYERRORS", "1", path_.c_str()));
  EXPECT_EQ(ReadText(), "[CONFIG]\r\nVersion=1\r\nDONTDISPLAYERRORS=1\r\n"
                        "[VIDEO]\r\nDescription=Card  X = 2\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"CONFIG", "Version", "1"},          {"Config", "version", "1"},
      {" config ", " VERSION\t", "1"},     {"video", "description", "Card  X = 2"},
      {"CONFIG", "DontDisplayErrors", "1"}, {"VIDEO", "Version", "<default>"},
      {"CAPS", "Version", "<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("config", "version", 7, path_.c_str()), 1u);
}

TEST_F(Profile, EditsKeepTheFilesOrderCommentsAndUnknownLines) {
  const std::string original =
      "; written by hand\r\n[A]\r\nFirst = 1\r\nsecond=2\r\njunk line\r\n\r\n"
      "[B]\r\nx=1\r\n";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  } cases[] = {
      {"a new key goes after the section's last line", "a", "third", "3",
       "; written by hand\r\n[A]\r\nFirst = 1\r\nsecond=2\r\njunk line\r\nthird=3\r\n\r\n"
       "[B]\r\nx=1\r\n"},
      {"a value is replaced in place, the key keeps its spelling", "A", "FIRST", "10",
       "; written by hand\r\n[A]\r\nFirst=10\r\nsecond=2\r\njunk line\r\n\r\n[B]\r\nx=1\r\n"},
      {"a new section goes at the end", "C", "y", "2",
       original + "[C]\r\ny=2\r\n"},
      {"a null value deletes the key", "A", "second", nullptr,
       "; written by hand\r\n[A]\r\nFirst = 1\r\njunk line\r\n\r\n[B]\r\nx=1\r\n"},
      {"a null key deletes the section", "a", nullptr, nullptr,
       "; written by hand\r\n[B]\r\nx=1\r\n"},
      {"deleting what is not there changes nothing", "Z", "q", nullptr, original},
      {"line breaks in a value cannot make lines", "B", "x", "1\r\n[A]\nFirst=evil",
       "; written by hand\r\n[A]\r\nFirst = 1\r\nsecond=2\r\njunk line\r\n\r\n"
       "[B]\r\nx=1  [A] First=evil\r\n"},
  };
  for (const Case& c : cases) {
    WriteText(original);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path_.c_str())) << c.what;
    EXPECT_EQ(ReadText(), c.expected) << c.what;
  }
}

TEST_F(Profile, LinesMayEndInLfOrCrAlone) {
  for (const char* text : {"[A]\nk = v \n", "[A]\rk=v\r", "  [ A ]  \r\n\tk\t=\tv\t"}) {
    WriteText(text);
    EXPECT_EQ(Get("A", "K"), "v") << text;
  }
}

TEST_F(Profile, TheFileIsCreatedOnFirstWriteOnlyInAnExistingFolder) {
  EXPECT_EQ(Get("A", "k", "none  "), "none") << "a default loses its trailing blanks";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, path_.c_str()));
  EXPECT_NE(access(path_.c_str(), F_OK), 0) << "a deletion creates no file";
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "v", path_.c_str()));
  EXPECT_EQ(ReadText(), "[A]\r\nk=v\r\n");

  const std::string missing = folder_ + "/no/such/folder/x.ini";
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", missing.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Profile, QuotesAroundAValueAreDropped) {
  WriteText("[A]\r\nd=\"quoted value\"\r\ns='single'\r\nu=\"unbalanced\r\nm=\"mixed'\r\nq=\"\r\n");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"d", "quoted value"}, {"s", "single"}, {"u", "\"unbalanced"},
               {"m", "\"mixed'"},      {"q", "\""}};
  for (const Case& c : cases) EXPECT_EQ(Get("A", c.key), c.value) << c.key;
}

TEST_F(Profile, ValuesAndListsAreCutToTheBufferAsWindowsCutsThem) {
  WriteText("[One]\r\nalpha=abcdef\r\nbeta=2\r\n[Two]\r\n[one]\r\ngamma=3\r\n");
  char buffer[32];
  struct Case {
    const char* section;
    const char* key;
    DWORD size;
    DWORD result;
    std::string contents;  // the buffer's first result + 2 bytes
  } cases[] = {
      {"one", "alpha", 32, 6, std::string("abcdef\0", 7)},
      {"one", "alpha", 4, 3, std::string("abc\0", 4)},
      {"one", "alpha", 1, 0, std::string("\0", 1)},
      // Lists of names: each zero-terminated, one more zero at the end; a repeated section
      // is listed once, and its keys are those of its first appearance.
      {nullptr, nullptr, 32, 8, std::string("One\0Two\0\0", 9)},
      {"ONE", nullptr, 32, 11, std::string("alpha\0beta\0\0", 12)},
      {"Two", nullptr, 32, 0, std::string("\0\0", 2)},
      {"Missing", nullptr, 32, 0, std::string("\0\0", 2)},
      // Too small: the last name is cut and followed by two zeros; the result is size - 2.
      {"ONE", nullptr, 9, 7, std::string("alpha\0b\0\0", 9)},
      {nullptr, nullptr, 6, 4, std::string("One\0\0\0", 6)},
  };
  for (const Case& c : cases) {
    std::memset(buffer, 'X', sizeof buffer);
    const DWORD result = GetPrivateProfileStringA(c.section, c.key, "", buffer, c.size,
                                                  path_.c_str());
    EXPECT_EQ(result, c.result) << (c.section ? c.section : "null") << " " << c.size;
    EXPECT_EQ(std::string(buffer, c.contents.size()), c.contents)
        << (c.section ? c.section : "null") << " " << c.size;
  }
}

// A list of names as GetPrivateProfileStringA gives it into a buffer of every size from 0 to
// one past the whole list: the bytes it writes, its result, and not one byte touched past the
// size given.
TEST_F(Profile, NameListsFitEveryBufferSizeWithoutOverrun) {
  // A repeated section is listed once, with the keys of its first appearance only.
  WriteText("[ab]\n[c]\n[Longer Name]\nfirst=1\nsecond key=2\nx=3\n[AB]\ny=4\n");
  struct Case {
    const char* section;  // null: the section names
    std::string list;     // the whole list with its closing zero
    DWORD length;         // the result when it fits: the list without its closing zero
  } cases[] = {
      {nullptr, std::string("ab\0c\0Longer Name\0\0", 18), 17},
      {"longer name", std::string("first\0second key\0x\0\0", 20), 19},
      {"ab", std::string("\0\0", 2), 0},
  };
  const char kCanary = '\x5A';
  for (const Case& c : cases) {
    const DWORD full = static_cast<DWORD>(c.list.size());
    for (DWORD size = 0; size <= full + 1; ++size) {
      SCOPED_TRACE(std::string(c.section ? c.section : "sections") + ", size " +
                   std::to_string(size));
      std::string buffer(full + 8, kCanary);
      const DWORD result =
          GetPrivateProfileStringA(c.section, nullptr, "", &buffer[0], size, path_.c_str());
      EXPECT_EQ(buffer.substr(size), std::string(buffer.size() - size, kCanary))
          << "written past the buffer";
      if (size >= full) {
        EXPECT_EQ(result, c.length);
        EXPECT_EQ(buffer.substr(0, full), c.list);
      } else if (size >= 2) {
        // Cut two bytes before the end, then two zeros.
        EXPECT_EQ(result, size - 2);
        EXPECT_EQ(buffer.substr(0, size), c.list.substr(0, size - 2) + std::string(2, '\0'));
      } else {
        EXPECT_EQ(result, 0u);
        if (size == 1) {
          EXPECT_EQ(buffer[0], '\0');
        }
      }
    }
  }
}

TEST_F(Profile, IntegersAreReadAsWindowsReadsThem) {
  WriteText("[N]\r\nplain=42\r\nblanks= 7 \r\nminusOne=-1\r\nplusOne=+1\r\n"
            "twoTo32=4294967296\r\ntwoTo32PlusOne=4294967297\r\nminusTwoTo32MinusOne=-4294967297\r\n"
            "digitsThenLetter=42A94967297\r\nletterFirst=B4294967297\r\nhex=0x1A\r\nupperHex=0XfF\r\n"
            "minusHex=-0x10\r\nnegative=-3\r\nword=abc\r\nempty=\r\nquoted=\"5\"\r\n"
            "sign=-\r\n");
  struct Case {
    const char* key;
    int defaultValue;
    UINT value;
  } cases[] = {
      {"plain", 99, 42},
      {"blanks", 99, 7},
      // Taken modulo 2^32, a minus sign negating in 32 bits.
      {"minusOne", 99, 4294967295u},
      {"plusOne", 99, 1},
      {"twoTo32", 99, 0},
      {"twoTo32PlusOne", 99, 1},
      {"minusTwoTo32MinusOne", 99, 4294967295u},
      {"negative", 99, 4294967293u},
      // Up to the first character that is not a digit.
      {"digitsThenLetter", 99, 42},
      {"letterFirst", 99, 0},
      {"word", 99, 0},
      {"sign", 99, 0},
      {"hex", 99, 26},
      {"upperHex", 99, 255},
      {"minusHex", 99, 4294967280u},
      {"quoted", 99, 5},
      // No value at all: the default, a negative one as its 32-bit pattern.
      {"empty", 99, 99},
      {"missing", 99, 99},
      {"missing", -1, 4294967295u},
      {"missing", -2147483647 - 1, 2147483648u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("n", c.key, c.defaultValue, path_.c_str()), c.value)
        << c.key << " " << c.defaultValue;
}

TEST_F(Profile, AReaderNeverSeesAHalfWrittenFile) {
  ASSERT_TRUE(WritePrivateProfileStringA("A", "Marker", "1", path_.c_str()));
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::thread reader([&] {
    while (!done)
      if (GetPrivateProfileIntA("A", "Marker", -1, path_.c_str()) != 1u) ++misses;
  });
  const std::string filler(4000, 'f');
  for (int i = 0; i < 300; ++i)
    WritePrivateProfileStringA("B", ("Key" + std::to_string(i % 20)).c_str(),
                               (filler + std::to_string(i)).c_str(), path_.c_str());
  done = true;
  reader.join();
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(FilesInFolder(), 1) << "no temporary file is left behind";
}

TEST_F(Profile, WritersOfTwoProcessesLoseNoEdit) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const char* prefix = child == 0 ? "Child" : "Parent";
  for (int i = 0; i < 100; ++i)
    WritePrivateProfileStringA("S", (prefix + std::to_string(i)).c_str(), "1", path_.c_str());
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  int found = 0;
  for (const char* p : {"Child", "Parent"})
    for (int i = 0; i < 100; ++i)
      found += GetPrivateProfileIntA("S", (p + std::to_string(i)).c_str(), 0, path_.c_str());
  EXPECT_EQ(found, 200);
}

// A writer killed between its temporary file and the rename leaves ".NAME.<pid>.<n>.tmp"; the
// next write of that file removes it, and only it.
TEST_F(Profile, AWriteRemovesTheTemporariesOfDeadWritersOfTheSameFile) {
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
TEST_F(Profile, LargeFilesNeedMemoryInProportionToTheirSize) {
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

TEST_F(Profile, ARewrittenFileKeepsItsPermissionsAndLinks) {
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
