#include "peers/game/GameScenario.h"

#include <cerrno>
#include <cstdlib>

#include "peers/common/Trim.h"

namespace {

// Decimal or 0x hex, and it must fit 32 bits: a scenario that asks for more is an error, not a
// silently cut code.
bool ParseNumber(const std::string& text, uint32_t& value) {
  // strtoull accepts a sign and wraps: "-18446744073709551615" would become 1 and pass the range
  // check.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // strtoull leaves errno alone on success, so an old error would look like an overflow.
  errno = 0;
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0a1b2c": two digits per byte, blanks between bytes allowed.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes) {
  // A failed parse leaves the list empty, as bytes are added only after all checks.
  bytes.clear();
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    if (HexDigit(c) < 0) return false;
    digits += c;
  }
  if (digits.size() % 2 != 0) return false;
  // "0a 1b" gives 0*16+10 = 10 and 1*16+11 = 27. An empty value is valid and gives no bytes.
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
  return true;
}

// A repeated directive overwrites the earlier value: "exit=1;exit=2" leaves 2.
bool ApplyDirective(const std::string& name, const std::string& value, bool hasValue,
                    GameScenario& scenario) {
  if (name == "crash") {
    scenario.crash = true;
    return !hasValue;
  }
  if (!hasValue) return false;
  if (name == "exit") return ParseNumber(value, scenario.exitCode);
  if (name == "run") {
    scenario.runGiven = true;
    return ParseNumber(value, scenario.runMilliseconds);
  }
  if (name == "errorfile") {
    scenario.writeErrorFile = true;
    return ParseHexBytes(value, scenario.errorFileBytes);
  }
  if (name == "heartbeat") {
    scenario.heartbeat = value != "none";
    if (!scenario.heartbeat) return true;
    // A period of 0 would make the beating thread spin without a pause.
    return ParseNumber(value, scenario.heartbeatMilliseconds) && scenario.heartbeatMilliseconds > 0;
  }
  if (name == "pause") {
    scenario.keepPause = value == "keep";
    return value == "clear" || value == "keep";
  }
  if (name == "token") {
    scenario.ignoreToken = true;
    return value == "ignore";
  }
  return false;
}

}  // namespace

bool ParseGameScenario(const std::string& text, GameScenario& scenario, std::string& error) {
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. Empty pieces are skipped, so
  // "exit=3;" is valid.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string directive = Trim(text.substr(start, end - start));
    start = end + 1;
    if (directive.empty()) continue;
    size_t equals = directive.find('=');
    bool hasValue = equals != std::string::npos;
    std::string name = Trim(directive.substr(0, equals));
    std::string value = hasValue ? Trim(directive.substr(equals + 1)) : std::string();
    if (!ApplyDirective(name, value, hasValue, scenario)) {
      error = "bad scenario directive \"" + directive + "\"";
      return false;
    }
  }
  return true;
}
