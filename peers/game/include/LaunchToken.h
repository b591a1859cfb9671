// LaunchToken.h: the command line with which the launcher starts the game.
//
// The game refuses to run unless its whole command line is this token, so that a player who
// starts "ZRT.exe" directly is sent to the launcher (exit code 101). The launcher passes it as
// the whole command line, with no program name in front of it.
#pragma once

#define ZRT_LAUNCH_TOKEN "-417"
