// The text table as the launcher fills and reads it: the input is a TEXT resource, parsed as
// LoadTextTable parses it; then every key the launcher looks up and the first keys of the input
// are looked up with arguments of every kind and count the lookup takes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "text/message_keys.h"
#include "text/text.h"
#include "text/text_lines.h"

namespace {

const size_t kKeysOfInputLookedUp = 64;

void Expect(const std::string& result) {
  fuzz::Require(result.size() < kTextBufferSize, "a lookup gives at most 1023 characters");
}

void LookUpEveryWay(const char* key) {
  Expect(LookupText(key));
  Expect(LookupText(key, "GeForce"));
  Expect(LookupText(key, static_cast<const char*>(nullptr)));
  Expect(LookupText(key, 128));
  Expect(LookupText(key, INT_MIN));
  Expect(LookupText(key, 4294967295u));
  Expect(LookupText(key, 'x'));
  Expect(LookupText(key, 8.1));
  Expect(LookupText(key, -1.0e308));
  Expect(LookupText(key, 80, 25));
  Expect(LookupText(key, "text", 1, 2.5));
  Expect(LookupText(key, 10, 4, 3.25));
  Expect(LookupText(key, std::string(3000, 'w')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  g_textTable.Clear();
  ParseTextData(g_textTable, text, size);
  // The one pass, which refers to the input's bytes, stores what the line-by-line reading of
  // the format stores, and what copies of the trimmed, upper-cased keys and texts store.
  TextTable byLines, byCopies;
  SplitTextLines(text, size, [&](size_t first, size_t last) {
    ParseTextLine(byLines, text, first, last);
    const TextLine line = ReadTextLine(text, first, last);
    if (line.kind != TextLine::Entry) return;
    byCopies.Store(TrimText(std::string(line.key, line.keyLength).c_str(), true),
                   std::string(line.text, line.textLength));
  });
  SplitTextLines(text, size, [&](size_t first, size_t last) {
    const TextLine line = ReadTextLine(text, first, last);
    if (line.kind != TextLine::Entry) return;
    const std::string asWritten(line.key, line.keyLength);
    const std::string key = TrimText(asWritten.c_str(), true);
    const std::optional<std::string_view> stored = g_textTable.Find(key);
    fuzz::Require(stored && stored == byLines.Find(key) && stored == byCopies.Find(key),
                  "the one pass stores the text that reading line by line stores");
    // A key is found byte for byte: as written, it is found only where it is its upper case.
    fuzz::Require(g_textTable.Find(asWritten) == byCopies.Find(asWritten),
                  "a key as written is found exactly where its copy is");
  });
  fuzz::Require(g_textTable.size() == byLines.size() && g_textTable.size() == byCopies.size(),
                "every reading stores the same keys");
  for (const MessageKey& entry : kMessageKeys) LookUpEveryWay(entry.key);
  size_t keysLookedUp = 0;
  SplitTextLines(text, size, [&](size_t first, size_t last) {
    if (keysLookedUp == kKeysOfInputLookedUp) return;
    const TextLine line = ReadTextLine(text, first, last);
    if (line.kind != TextLine::Entry) return;
    ++keysLookedUp;
    const std::string key = TrimText(std::string(line.key, line.keyLength).c_str(), true);
    LookUpEveryWay(key.c_str());
  });
  return 0;
}
