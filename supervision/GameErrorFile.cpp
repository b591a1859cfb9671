/*
 * Turns the end of the game into at most one message for the player. ReportGameExit passes the
 * exit code through GameErrorCode, which lets the error file override it, looks the result up in
 * the code table and shows the composed text. The finished flag is set last, so CheckWatchdog says
 * that the launcher is to end only after the box has been dismissed.
 */
#include "supervision/GameErrorFile.h"

#include "framework.h"
#include "supervision/GameProcessState.h"
#include "text/text.h"

namespace {

struct CodeMessage {
  DWORD code;
  GameExitMessage message;
};

// Codes 0 and 102 are listed with a null key to keep them silent; without their rows they would
// fall through to the crash message.
const CodeMessage kCodeMessages[] = {
    {0, {nullptr, false}},
    {1, {"STR_GAME_KILLED", false}},
    {100, {"ZRT_ERROR_ALREADY_RUNNING", true}},
    {101, {"ZRT_ERROR_NO_LAUNCHER", true}},
    {102, {nullptr, false}},
    {200, {"ZRT_ERROR_BF_NOT_FOUND", true}},
    {300, {"ZRT_ERROR_PC_BF_NOT_FOUND", true}},
    {301, {"ZRT_ERROR_PC_BF_READ_FAILED", true}},
    {302, {"ZRT_ERROR_PC_BF_INVALID_DATA", true}},
    {400, {"ZRT_ERROR_SOUND_BF_NOT_FOUND", true}},
    {401, {"ZRT_ERROR_LOCAL_SOUND_BF_NOT_FOUND", true}},
    {1000, {"ZRT_ERROR_ENGINE_INIT_FAILED", true}},
    {1001, {"ZRT_ERROR_NO_DISPLAY_MODE", true}},
    {1002, {"ZRT_ERROR_RESOURCE_CREATION_FAILED", true}},
    {kGameTimeoutExitCode, {"STR_GAME_TIMEOUT", true}},
};

const GameExitMessage kCrashed = {"STR_GAME_CRASHED", true};
const char kErrorFileName[] = "ZRTError.DAT";

}  // namespace

GameExitMessage GameExitMessageFor(DWORD code) {
  for (const CodeMessage& entry : kCodeMessages)
    if (entry.code == code) return entry.message;
  return kCrashed;
}

std::string GameExitText(GameExitMessage message) {
  if (message.key == nullptr) return std::string();
  std::string text = LookupText(message.key);
  if (message.withSupport) text += "\n" + LookupText("STR_CONTACT_SUPPORT");
  return text;
}

DWORD GameErrorCode(DWORD exitCode) {
  // Share mode 0 makes the open fail while another handle holds the file; after any failed open
  // the exit code stands.
  HANDLE file = CreateFileA(kErrorFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return exitCode;
  // Straight into the code's storage, lowest byte first: a short file overlays only the low
  // bytes, an empty file or a failed read leaves the code as it was.
  DWORD code = exitCode;
  DWORD bytesRead = 0;
  // Exit code 0xAABBCCDD with file bytes 34 12 gives 0xAABB1234.
  ReadFile(file, &code, sizeof code, &bytesRead, nullptr);
  CloseHandle(file);
  return code;
}

void ReportGameExit(DWORD exitCode) {
  GameExitMessage message = GameExitMessageFor(GameErrorCode(exitCode));
  if (message.key != nullptr) AfxMessageBox(GameExitText(message).c_str(), MB_OK, 0);
  g_gameProcessState.SetFinished();
}
