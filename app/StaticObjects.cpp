// The launcher's static objects, in the order of their construction before the framework's
// entry point runs (after the framework's own module objects in platform_ui); they are
// destroyed in the reverse order at process exit. All are defined here, in this one file, so
// that the language's rule (definition order within a file) fixes that order.
//
//   1. the critical section of the shared game-process state;
//   2. the empty text table;
//   3. the crash reporter, titled "Zerith Launcher", writing "LauncherCrash.log" in the
//      launcher's own folder (whatever folder the player started from): it deletes an old log
//      there and installs itself as the unhandled-exception filter;
//   4. the one application object, which takes "ZRT_Launcher" and opens the watchdog events.
#include "app/LauncherApp.h"
#include "crash/CrashReporter.h"
#include "supervision/GameProcessState.h"
#include "text/text_table.h"

GameProcessState g_gameProcessState;

TextTable g_textTable;

CrashReporter g_crashReporter("Zerith Launcher", "LauncherCrash.log");

LauncherApp theApp;
