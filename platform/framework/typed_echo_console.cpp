// Whether the terminal front end echoes typed lines itself, on Windows: the console echoes
// what is typed into its own screen buffer, which is not where the output goes when that is a
// pipe or a file (`| tee log`). Under Wine that buffer is shown nowhere then, so the answers
// would be seen nowhere; on Windows the console window shows the line as typed and again in
// the output, which is also what a log of the output holds.
#include "framework_core.h"

namespace zrt::framework {

bool EchoTypedLines() {
  DWORD inputMode = 0, outputMode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &inputMode)) return false;
  return (inputMode & ENABLE_ECHO_INPUT) &&
         !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outputMode);
}

}  // namespace zrt::framework
