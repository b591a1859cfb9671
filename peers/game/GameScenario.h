// GameScenario.h: what the test scenario in ZRT_GAME_SCENARIO asks the game to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameScenario {
  uint32_t exitCode = 0;
  bool runGiven = false;              // without run=, a windowed game runs until Quit
  uint32_t runMilliseconds = 10000;   // headless default, so that a terminal run ends by itself
  bool writeErrorFile = false;
  std::vector<unsigned char> errorFileBytes;
  bool heartbeat = true;
  uint32_t heartbeatMilliseconds = 1000;
  bool keepPause = false;
  bool ignoreToken = false;
  bool crash = false;
};

// Parses the ';'-separated directives; on a malformed one returns false and describes it.
bool ParseGameScenario(const std::string& text, GameScenario& scenario, std::string& error);
