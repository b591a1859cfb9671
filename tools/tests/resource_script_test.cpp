// Our resource compiler against windres: the same scripts give the same resources, byte for
// byte, and a malformed script fails with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tools/resource_script.h"

namespace {

// A temporary folder, removed with the object.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/resource_script_test.XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

// A resource as both compilers give it: "TEXT" or "#5" for the type.
using Resource = std::tuple<std::string, unsigned, std::string>;

std::string TypeOf(const CompiledResource& r) {
  return r.typeName.empty() ? "#" + std::to_string(r.typeId) : r.typeName;
}

std::vector<Resource> Ours(const Folder& folder, const std::string& script, std::string* error) {
  ResourceScriptOptions options;
  options.searchFolders = {folder.path()};
  std::vector<CompiledResource> compiled;
  std::vector<Resource> resources;
  if (CompileResourceScript(script, "test.rc", options, &compiled, error)) {
    for (const CompiledResource& r : compiled) resources.emplace_back(TypeOf(r), r.id, r.bytes);
  }
  return resources;
}

uint32_t Dword(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
unsigned Word(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// A type or name field of a .res header: 0xFFFF and a number, or a UTF-16 string.
std::string ResName(const std::string& b, size_t* at) {
  if (Word(b, *at) == 0xFFFF) {
    const unsigned number = Word(b, *at + 2);
    *at += 4;
    return "#" + std::to_string(number);
  }
  std::string name;
  for (; Word(b, *at) != 0; *at += 2) name += static_cast<char>(Word(b, *at));
  *at += 2;
  return name;
}

// Both compilers' resources in one order: windres sorts them, a module's directory need not.
std::vector<Resource> Sorted(std::vector<Resource> resources) {
  std::sort(resources.begin(), resources.end());
  return resources;
}

// The resources of windres' .res output: entries of a data size, a header size, the type and
// name, then the data, each DWORD-aligned; the first entry is an empty marker.
std::vector<Resource> ReadRes(const std::string& b) {
  std::vector<Resource> resources;
  size_t at = 0;
  while (at + 8 <= b.size()) {
    const uint32_t dataSize = Dword(b, at), headerSize = Dword(b, at + 4);
    size_t field = at + 8;
    const std::string type = ResName(b, &field);
    const std::string name = ResName(b, &field);
    const size_t data = at + headerSize;
    if (type != "#0") {  // the marker
      resources.emplace_back(type, std::stoul(name.substr(1)), b.substr(data, dataSize));
    }
    at = (data + dataSize + 3) & ~size_t{3};
  }
  return resources;
}

std::vector<Resource> Windres(const Folder& folder, const std::string& script) {
  folder.Write("test.rc", script);
  const std::string res = folder.path() + "/test.res";
  const std::string command = std::string(WINDRES) + " -O res -I '" + folder.path() + "' '" +
                              folder.path() + "/test.rc' '" + res + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(res, std::ios::binary);
  return Sorted(
      ReadRes(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
}

bool HaveWindres() { return std::string(WINDRES).find('/') != std::string::npos; }

std::string ReadSource(const char* path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

const char kHeader[] = "#include <windows.h>\n";

TEST(ResourceScript, CompilesAsWindresDoes) {
  if (!HaveWindres()) GTEST_SKIP() << "windres is not installed";
  const std::string scripts[] = {
      ReadSource(LAUNCH_ANYWAY_SCRIPT),
      // No STYLE: the default style, with WS_CAPTION from CAPTION; no font, no controls, and
      // a template length that is no multiple of 4.
      std::string(kHeader) + "7 DIALOGEX 1, 2, 30, 40\nCAPTION \"Hey\"\nBEGIN\nEND\n",
      // CAPTION before STYLE, FONT before STYLE: their styles stay; an odd-length title.
      std::string(kHeader) +
          "8 DIALOGEX 0, 0, 100, 50, 33\nCAPTION \"Odd\"\nFONT 9, \"Tahoma\"\n"
          "STYLE WS_POPUP | 0x10L\nEXSTYLE WS_EX_TOPMOST | WS_EX_TOOLWINDOW\nBEGIN\n"
          "  CONTROL \"A\", 5, \"Button\", BS_PUSHBUTTON, 1, 2, 3, 4\n"
          "  CONTROL \"Bc\", 6, \"MyClass\", 0, 1, 2, 3, 4, WS_EX_STATICEDGE, 77\n"
          "  CONTROL \"\", 0xFFFF, \"edit\", ES_MULTILINE | NOT WS_VISIBLE, 0, 0, 32767, 1\n"
          "END\n",
      // Font weight, italic and charset; negative numbers; quotes and escapes in texts.
      std::string(kHeader) +
          "9 DIALOGEX 0, -32768, 30, 40\nSTYLE DS_SETFONT | WS_CHILD\n"
          "FONT 8, \"MS Shell Dlg\", 700, 1, 0xFF\nBEGIN\n"
          "  CONTROL \"say \"\"hi\"\"\\\\\", -1, \"Static\", NOT WS_VISIBLE | SS_LEFT,\n"
          "          -1, 2, 3, 4\n"
          "  CONTROL \"tab\\there\", 4294967295, \"Static\", SS_CENTER, 1, 2, 3, 4, 0, 0x80000000\n"
          "END\n",
      // Files: a bitmap without its file header, a type of our own, a numbered type.
      std::string(kHeader) +
          "// comments /* of both kinds */\n/* on\n two lines */\n"
          "5000 BITMAP \"picture.bmp\"\n5002 TEXT \"texts.txt\"\n12 RCDATA \"texts.txt\"\n"
          "13 300 \"empty.bin\"\n",
  };
  Folder folder;
  folder.Write("picture.bmp", "BM" + std::string(12, 'h') + "the DIB\x01\x02");
  folder.Write("texts.txt", "KEY=Text\r\nOTHER=More\r\n");
  folder.Write("empty.bin", "");
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const std::vector<Resource> expected = Windres(folder, script);
    ASSERT_FALSE(expected.empty()) << "windres refused the script";
    std::string error;
    EXPECT_EQ(Sorted(Ours(folder, script, &error)), expected) << error;
  }
}

TEST(ResourceScript, TheLaunchAnywayTemplateHasItsControls) {
  Folder folder;
  std::string error;
  const std::vector<Resource> resources = Ours(folder, ReadSource(LAUNCH_ANYWAY_SCRIPT), &error);
  ASSERT_EQ(resources.size(), 1u) << error;
  const std::string& bytes = std::get<2>(resources[0]);
  EXPECT_EQ(std::get<0>(resources[0]), "#5");
  EXPECT_EQ(std::get<1>(resources[0]), 139u);
  EXPECT_EQ(Word(bytes, 0), 1u);                 // dlgVer
  EXPECT_EQ(Word(bytes, 2), 0xFFFFu);            // signature
  EXPECT_EQ(Word(bytes, 16), 5u);                // cDlgItems
  EXPECT_EQ(Word(bytes, 22), 354u);              // cx
  EXPECT_EQ(Dword(bytes, 12) & 0x40, 0x40u);     // DS_SETFONT
}

struct Malformed {
  const char* what;
  const char* script;
  int line;
  const char* message;
};

TEST(ResourceScript, RefusesMalformedScriptsWithFileAndLine) {
  const Malformed cases[] = {
      {"unknown name", "#include <windows.h>\n1 DIALOGEX 0, 0, 1, 1\nSTYLE WS_POPUP | WS_BOGUS\n",
       3, "unknown name \"WS_BOGUS\""},
      {"name without <windows.h>", "1 DIALOGEX 0, 0, 1, 1\nSTYLE WS_POPUP\nBEGIN\nEND\n", 2,
       "does not include <windows.h>"},
      {"resource id above 16 bits", "65536 DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n", 1,
       "does not fit a resource id"},
      {"position above 16 bits", "1 DIALOGEX 0, 0, 32768, 1\nBEGIN\nEND\n", 1,
       "does not fit a position or size"},
      {"position below 16 bits", "1 DIALOGEX 0, -32769, 1, 1\nBEGIN\nEND\n", 1,
       "does not fit a position or size"},
      {"style above 32 bits", "1 DIALOGEX 0, 0, 1, 1\nSTYLE 0x100000000\nBEGIN\nEND\n", 2,
       "does not fit a 32-bit field"},
      {"italic above 8 bits", "1 DIALOGEX 0, 0, 1, 1\nFONT 8, \"A\", 400, 256, 0\nBEGIN\nEND\n",
       2, "does not fit an 8-bit field"},
      {"unterminated string", "1 DIALOGEX 0, 0, 1, 1\n\nCAPTION \"Title\nBEGIN\nEND\n", 3,
       "string without its closing quote"},
      {"missing END",
       "1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  CONTROL \"\", 1, \"Static\", 0, 0, 0, 1, 1\n",
       2, "BEGIN without END"},
      {"unknown statement", "1 DIALOGEX 0, 0, 1, 1\nMENU 5\nBEGIN\nEND\n", 2,
       "unknown dialog statement \"MENU\""},
      {"other include", "#include \"resource.h\"\n", 1, "cannot include"},
      {"other directive", "\n#define X 1\n", 2, "unsupported preprocessor line"},
      {"unclosed comment", "/* open\n\n", 1, "comment without its closing"},
      {"missing file", "\n5 TEXT \"absent.txt\"\n", 2, "cannot read \"absent.txt\""},
      {"bitmap without file header", "5 BITMAP \"texts.txt\"\n", 1, "BITMAPFILEHEADER"},
      {"unsupported type", "1 ICON \"texts.txt\"\n", 1, "type ICON are not supported"},
      {"control without its size", "1 DIALOGEX 0, 0, 1, 1\nBEGIN\n"
       "  CONTROL \"\", 1, \"Static\", 0, 0, 0, 1\nEND\n", 4, "expected \",\""},
      {"non-ASCII text", "1 DIALOGEX 0, 0, 1, 1\nCAPTION \"caf\xc3\xa9\"\n", 2, "ASCII only"},
  };
  Folder folder;
  folder.Write("texts.txt", "KEY=Text\r\n");
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_TRUE(Ours(folder, c.script, &error).empty());
    const std::string where = "test.rc:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.compare(0, where.size(), where), 0) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
