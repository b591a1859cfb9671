// Whether the terminal front end echoes typed lines itself, on Linux: never. A terminal's line
// discipline echoes what is typed where it is typed, whatever the output is; input from a pipe
// or a file was not typed.
#include "framework_core.h"

namespace zrt::framework {

bool EchoTypedLines() { return false; }

}  // namespace zrt::framework
