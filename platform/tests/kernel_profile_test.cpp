// The profile functions against the Windows behaviour: case-insensitive names, trimmed blanks,
// where new keys and sections go, deletion, enumeration lists, truncation, quotes, integers,
// and whole-file replacement that no reader or second writer ever sees half done.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "win32.h"

namespace {

// Runs the profile calls on one Hardware.ini in a temporary folder made afresh for the test, so no
// state passes from one test to the next. SetUp only chooses the path; the file itself first
// appears through WriteText or a profile write, which lets a test start from a missing file. Tests
// mostly seed the file, call the API, then compare either the raw bytes from ReadText or the
// values from Get. TearDown removes the folder with all it holds.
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

  // The temporary stream closes at the end of the statement, so the whole text is in the file
  // before the next profile call opens it.
  void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  // Returns the raw bytes, line ends included; a missing file reads as an empty string.
  std::string ReadText() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The fallback is a visible marker, so a key that is absent can be told from one with an empty
  // value. Values longer than 255 characters come back cut by the buffer.
  std::string Get(const char* section, const char* key, const char* fallback = "<default>") {
    char buffer[256];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path_.c_str());
    return buffer;
  }
  // Answers 1 when the folder holds exactly one entry and 0 for any other number. ls -A also lists
  // dot files, so a hidden leftover changes the answer too.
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
  // The third write names the section in another case, yet its key must join the existing [CONFIG]
  // section, ahead of [VIDEO], rather than open a second section at the end. The Description value
  // holds its own '=', so only the first one on a line may separate key from value.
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
  // The default 7 differs from the stored 1, so a failed lookup cannot pass as a hit.
  EXPECT_EQ(GetPrivateProfileIntA("config", "version", 7, path_.c_str()), 1u);
}

TEST_F(Profile, EditsKeepTheFilesOrderCommentsAndUnknownLines) {
  const std::string original =
      "; written by hand\r\n[A]\r\nFirst = 1\r\nsecond=2\r\njunk line\r\n\r\n"
      "[B]\r\nx=1\r\n";
  // The expected text is the whole file, so a change to any untouched line fails the case: "First
  // = 1" keeps its blanks unless that key itself is written, which gives "First=10". A new key
  // goes after the junk line but before the blank line that closes the section. In the last case
  // each '\r' and '\n' becomes one blank, so "1\r\n[A]\nFirst=evil" is stored as 1, two blanks,
  // [A], one blank, First=evil.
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
    // Every case starts from the original text, so the cases do not depend on their order.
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
  // Read straight after the failed lookup, before another profile call can set a new error.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, path_.c_str()));
  EXPECT_NE(access(path_.c_str(), F_OK), 0) << "a deletion creates no file";
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "v", path_.c_str()));
  EXPECT_EQ(ReadText(), "[A]\r\nk=v\r\n");

  const std::string missing = folder_ + "/no/such/folder/x.ini";
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", missing.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A null section is an error when writing, although reading with one lists the section names.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", path_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Profile, QuotesAroundAValueAreDropped) {
  WriteText("[A]\r\nd=\"quoted value\"\r\ns='single'\r\nu=\"unbalanced\r\nm=\"mixed'\r\nq=\"\r\n");
  // Only a matching pair is dropped. The lone quote under q is both the first and the last
  // character of its value, so an implementation must also ask for at least two characters before
  // it strips any.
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
  // The result leaves out the final zero. The keys of [One] fill alpha, zero, beta, zero: 5 + 1 +
  // 4 + 1 = 11. With a size of 9 the list is cut to alpha, zero, b, which is 7 characters, and two
  // zeros fill the rest. A single value gives up one byte instead: a size of 4 holds abc and its
  // zero. The expected strings carry explicit lengths because a plain literal would end at its
  // first zero.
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
    // Filling with 'X' makes a terminator that was not written show up as a mismatch.
    std::memset(buffer, 'X', sizeof buffer);
    const DWORD result = GetPrivateProfileStringA(c.section, c.key, "", buffer, c.size,
                                                  path_.c_str());
    EXPECT_EQ(result, c.result) << (c.section ? c.section : "null") << " " << c.size;
    EXPECT_EQ(std::string(buffer, c.contents.size()), c.contents)
        << (c.section ? c.section : "null") << " " << c.size;
  }
}

TEST_F(Profile, IntegersAreReadAsWindowsReadsThem) {
  WriteText("[N]\r\nplain=42\r\nblanks= 7 \r\nnegative=-3\r\nhex=0x1F\r\ntrail=12abc\r\n"
            "word=abc\r\nempty=\r\nquoted=\"5\"\r\n");
  // The default 99 is for a missing key or an empty value; text without leading digits, such as
  // abc, gives 0 instead. Digits count up to the first other character, so 12abc is 12, while 0x1F
  // is read as hexadecimal, 31.
  struct Case {
    const char* key;
    UINT value;
  } cases[] = {{"plain", 42},  {"blanks", 7},  {"negative", 0},
               {"hex", 31},    {"trail", 12},  {"word", 0},
               {"empty", 99},  {"quoted", 5},  {"missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, path_.c_str()), c.value) << c.key;
}

TEST_F(Profile, AReaderNeverSeesAHalfWrittenFile) {
  ASSERT_TRUE(WritePrivateProfileStringA("A", "Marker", "1", path_.c_str()));
  std::atomic<bool> done{false};
  // Marker is stored before the reader starts and is not written again, so any answer other than 1
  // means the reader met a missing or partial file.
  std::atomic<int> misses{0};
  std::thread reader([&] {
    while (!done)
      if (GetPrivateProfileIntA("A", "Marker", -1, path_.c_str()) != 1u) ++misses;
  });
  // Twenty keys of about 4000 characters bring the file to some 80 KB, and each write goes on
  // changing it, which gives the reader many chances to catch a write midway.
  const std::string filler(4000, 'f');
  for (int i = 0; i < 300; ++i)
    WritePrivateProfileStringA("B", ("Key" + std::to_string(i % 20)).c_str(),
                               (filler + std::to_string(i)).c_str(), path_.c_str());
  // Must come before join, as the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(FilesInFolder(), 1) << "no temporary file is left behind";
}

TEST_F(Profile, WritersOfTwoProcessesLoseNoEdit) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Different prefixes keep the two processes' keys apart, so a missing key can only be an edit
  // that the other process overwrote.
  const char* prefix = child == 0 ? "Child" : "Parent";
  for (int i = 0; i < 100; ++i)
    WritePrivateProfileStringA("S", (prefix + std::to_string(i)).c_str(), "1", path_.c_str());
  // Leaves without running the fixture's TearDown, which would delete the folder while the parent
  // still uses it.
  if (child == 0) _exit(0);
  int status = 0;
  // The count below is complete only once the child has made its last write.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  int found = 0;
  for (const char* p : {"Child", "Parent"})
    for (int i = 0; i < 100; ++i)
      found += GetPrivateProfileIntA("S", (p + std::to_string(i)).c_str(), 0, path_.c_str());
  // Each stored key adds its value 1 and a lost one adds the default 0: 2 * 100 = 200.
  EXPECT_EQ(found, 200);
}

TEST_F(Profile, ARewrittenFileKeepsItsPermissionsAndLinks) {
  WriteText("[A]\r\nk=1\r\n");
  // A replacement file created with default permissions would normally not end up with this mode,
  // so the check below can tell whether the mode was carried over.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = folder_ + "/Link.ini";
  ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "2", link.c_str()));
  struct stat info;
  // lstat looks at the link itself, whereas the stat below follows the path to the file.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is written through, not replaced";
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadText(), "[A]\r\nk=2\r\n");
}

}  // namespace
