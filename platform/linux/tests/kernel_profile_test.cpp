// The profile functions against the Windows behaviour: case-insensitive names, trimmed blanks,
// where new keys and sections go, deletion, enumeration lists, truncation, quotes, integers,
// and whole-file replacement that no reader or second writer ever sees half done.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "conformance.h"

namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Made()); }

  void WriteText(const std::string& text) { ASSERT_TRUE(zrt_test::PutFile(path_, text)); }
  std::string ReadText() const { return zrt_test::FileText(path_); }
  std::string Get(const char* section, const char* key, const char* fallback = "<default>") {
    char buffer[256];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path_.c_str());
    return buffer;
  }
  static bool WineListsNames() {
    return ZRT_ON_WINE("Wine lists a repeated section twice and ends a cut or empty list of "
                       "names with one zero, not two");
  }
  HANDLE Hold(DWORD access, DWORD share) {
    return CreateFileA(path_.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  zrt_test::ScratchFolder scratch_{"profile"};
  const std::string folder_ = scratch_.Path();
  const std::string path_ = scratch_.Path("Hardware.ini");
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
  const bool wineRewrites =
      ZRT_ON_WINE("Wine writes the whole file in its own form: blanks around '=' and empty "
                  "lines dropped, a line break in a value written as it is");
  for (const Case& c : cases) {
    WriteText(original);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path_.c_str())) << c.what;
    if (!wineRewrites) {
      EXPECT_EQ(ReadText(), c.expected) << c.what;
    }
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
  EXPECT_FALSE(zrt_test::Exists(path_)) << "a deletion creates no file";
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "v", path_.c_str()));
  EXPECT_EQ(ReadText(), "[A]\r\nk=v\r\n");

  const std::string missing = folder_ + "/no/such/folder/x.ini";
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", missing.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // No section: refused alike whether the file is there or not, and nothing is made.
  const std::string absent = scratch_.Path("absent.ini");
  for (const std::string& file : {path_, absent}) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", file.c_str())) << file;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << file;
  }
  EXPECT_EQ(ReadText(), "[A]\r\nk=v\r\n");
  EXPECT_FALSE(zrt_test::Exists(absent));
}

// The profile functions open the file as CreateFileA does: another handle's sharing refuses
// them as it refuses a second open, and a refused write changes nothing.
TEST_F(Profile, OtherHandlesSharingIsHonoured) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const std::string original = "[A]\r\nk=old\r\n";
  struct Case {
    DWORD access, share;
    bool reads, writes;
  } cases[] = {
      {R, SR, true, false},        // writing is not shared
      {R, SR | SW, true, true},
      {R | W, SR | SW, true, true},
      {W, SW, false, false},       // neither is reading: the read is refused too
      {R, 0, false, false},
      {0, 0, true, true},          // no data access: no part in sharing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("access " + std::to_string(c.access >> 30) + ", share " +
                 std::to_string(c.share));
    WriteText(original);
    HANDLE holder = Hold(c.access, c.share);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(Get("A", "k"), c.reads ? "old" : "<default>");
    if (!c.reads) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringA("A", "k", "new", path_.c_str()) != FALSE, c.writes);
    if (!c.writes) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(holder);
    EXPECT_EQ(Get("A", "k"), c.writes ? "new" : "old");
  }
}

// A name without a folder: the current directory's file on the layer, the Windows folder's on
// Windows.
TEST_F(Profile, ABareFileNameIsTheLaunchersFolderOnTheLayer) {
  char saved[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  const char* bare = "ZrtBareName.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "v", bare));
  char value[8] = "";
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", value, sizeof value, bare), 1u);
  EXPECT_EQ(zrt_test::Exists(scratch_.Path(bare)),
            ZRT_ON_LAYER("a bare profile name is the launcher's folder, the current directory"));
  EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, bare));
  ASSERT_TRUE(SetCurrentDirectoryA(saved));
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
  const bool wineLists = WineListsNames();
  for (const Case& c : cases) {
    if (!c.key && wineLists) continue;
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
  const bool wineLists = WineListsNames();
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
      if (wineLists) continue;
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
      {"upperHex", 99, 0},  // "0X" is no hexadecimal prefix: 0, then a letter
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
  EXPECT_EQ(scratch_.Entries(), 1) << "no temporary file is left behind";
}

// Two processes write the same file at once, each its own keys.
TEST_F(Profile, WritersOfTwoProcessesLoseNoEdit) {
  const zrt_test::ScopedVariable action("CHILD_ACTION", ("profile-writes:" + path_).c_str());
  HANDLE child = zrt_test::Start(zrt_test::Helper("child_process"), "child_process");
  ASSERT_NE(child, nullptr);
  for (int i = 0; i < 100; ++i)
    WritePrivateProfileStringA("S", ("Parent" + std::to_string(i)).c_str(), "1", path_.c_str());
  EXPECT_EQ(zrt_test::Finish(child), 0u);
  int found = 0;
  for (const char* p : {"Child", "Parent"})
    for (int i = 0; i < 100; ++i)
      found += GetPrivateProfileIntA("S", (p + std::to_string(i)).c_str(), 0, path_.c_str());
  if (!ZRT_ON_WINE("Wine's profile cache of each process loses the other process's edits")) {
    EXPECT_EQ(found, 200);
  }
}

}  // namespace
