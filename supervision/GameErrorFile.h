// GameErrorFile: the report of the game's end, from its exit code or the error code that the
// game left in "ZRTError.DAT" (its first four bytes, little-endian).
#pragma once

#include <string>

#include "win32.h"

// The exit code with which the watchdog terminates a silent game.
const DWORD kGameTimeoutExitCode = 0xDEAD00;

// What one code tells the player: nothing (null key), the key's text alone, or the key's text,
// a line feed and the support text.
struct GameExitMessage {
  const char* key;
  bool withSupport;
};

GameExitMessage GameExitMessageFor(DWORD code);

// The composed text of message, empty when it has no key.
std::string GameExitText(GameExitMessage message);

// The code that decides the report: exitCode with its low bytes replaced by as many bytes as
// "ZRTError.DAT" in the current directory holds, up to four. The file stays as it is.
DWORD GameErrorCode(DWORD exitCode);

// Shows the message for the game's end, if any, and waits for the player to dismiss it; then
// sets the finished flag of g_gameProcessState, on every path.
void ReportGameExit(DWORD exitCode);
