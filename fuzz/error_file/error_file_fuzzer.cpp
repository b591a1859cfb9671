// "ZRTError.DAT" as the game leaves it: the input is the file, read with each of a few exit
// codes, and the report of the game's end composed from the code it gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "supervision/GameErrorFile.h"
#include "supervision/GameProcessState.h"
#include "text/text.h"
#include "win32.h"

// The launcher defines it among its static objects; the error file's report sets its flag.
GameProcessState g_gameProcessState;

namespace {

const DWORD kExitCodes[] = {0, 1, 101, kGameTimeoutExitCode, 0xC0000005ul, 0xFFFFFFFFul};

void StoreTexts() {
  for (const MessageKey& entry : kMessageKeys) g_textTable.Store(entry.key, entry.key);
  g_textTable.UpdateIndex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::PrivateFolder folder("error_file");
  static const bool ready = (StoreTexts(), true);
  (void)ready;
  const fuzz::InFolder inFolder(folder);
  fuzz::WriteWholeFile(folder.File("ZRTError.DAT"), data, size);
  for (DWORD exitCode : kExitCodes) {
    const DWORD code = GameErrorCode(exitCode);
    // The file's first bytes, lowest first, over the exit code's.
    DWORD expected = exitCode;
    for (size_t i = 0; i < size && i < 4; ++i) {
      expected = (expected & ~(0xFFul << (8 * i))) | (static_cast<DWORD>(data[i]) << (8 * i));
    }
    fuzz::Require(code == expected, "the file's bytes replace the exit code's low bytes");
    const GameExitMessage message = GameExitMessageFor(code);
    const std::string text = GameExitText(message);
    fuzz::Require(message.key ? !text.empty() : text.empty(), "a message has a text");
  }
  return 0;
}
