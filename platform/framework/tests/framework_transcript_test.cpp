// The transcript's JSON: texts escaped exactly, 8-bit texts read as Windows-1252, one object
// per line appended with the members in the order they were added.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../framework_core.h"

namespace {

TEST(Transcript, TextsAreEscapedExactly) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\r\n\tc\b\f", "\"a\\nb\\r\\n\\tc\\b\\f\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"\x80 \x9f \xe9 \xff", "\"\\u20ac \\u0178 \\u00e9 \\u00ff\""},  // Windows-1252
      {"\x81\x8d", "\"\\u0081\\u008d\""},  // undefined in Windows-1252: kept as the byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.json, zrt::framework::JsonQuoted(c.text));
  }
}

TEST(Transcript, EventsAreAppendedOnePerLine) {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/zrt-transcript-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/t.jsonl";
  // The temporary stream closes at the end of this statement, so the earlier line is already in
  // the file when Write opens it; it must survive as the first line.
  std::ofstream(path) << "{\"event\":\"earlier\"}\n";
  // Write looks the variable up when it is called, so it is set before the chain and unset
  // straight after, keeping later events out of this file.
  setenv("ZRT_UI_TRANSCRIPT", path.c_str(), 1);
  zrt::framework::TranscriptEvent("dialog")
      .Add("template", 139)
      .Add("caption", "Zerith \xe9")
      .AddObject("controls", {{"1001", "line 1\r\nline 2"}, {"1002", ""}})
      .Add("dontDisplay", 1)
      .Add("scripted", false)
      .Write();
  unsetenv("ZRT_UI_TRANSCRIPT");

  std::ifstream file(path);
  std::string first, second, rest;
  std::getline(file, first);
  std::getline(file, second);
  // Exactly two lines are expected: the newline that ends the second does not start a third, so
  // this getline extracts nothing and fails.
  EXPECT_FALSE(std::getline(file, rest));
  EXPECT_EQ("{\"event\":\"earlier\"}", first);
  EXPECT_EQ("{\"event\":\"dialog\",\"template\":139,\"caption\":\"Zerith \\u00e9\","
            "\"controls\":{\"1001\":\"line 1\\r\\nline 2\",\"1002\":\"\"},"
            "\"dontDisplay\":1,\"scripted\":false}",
            second);
  // Parsing shows that the line is valid JSON and that the escape for byte 0xe9 decodes to the
  // intended character.
  const auto event = nlohmann::json::parse(second);
  EXPECT_EQ("Zerith \u00e9", event["caption"]);
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
