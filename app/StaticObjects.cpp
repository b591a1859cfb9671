// The launcher's static objects, in the order of their construction before the framework's
// entry point runs; they are destroyed in the reverse order at process exit.
//
//   1. the framework's module objects (platform_ui);
//   2. the critical section of the shared game-process state;
//   3. the empty text table, g_textTable (text/text_table.cpp; its construction does no work,
//      so its place among the others does not matter);
//   4. the crash reporter, titled "Zerith Launcher", writing "LauncherCrash.log": it deletes an
//      old log and installs itself as the unhandled-exception filter;
//   5. the one application object, which takes "ZRT_Launcher" and opens the watchdog events.
#include "CrashReporter.h"
#include "GameProcessState.h"
#include "LauncherApp.h"

GameProcessState g_gameProcessState;

CrashReporter g_crashReporter("Zerith Launcher", "LauncherCrash.log");

LauncherApp theApp;
