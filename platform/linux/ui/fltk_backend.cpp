// The display back end: the choice of back end, and the display toolkit module (FLTK on the X
// display, display_toolkit.h), loaded only when the process has a display to open.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "display_toolkit.h"
#include "message_box.h"
#include "message_queue.h"
#include "window_core.h"

namespace zrt::ui {
namespace {

DisplayToolkit* toolkit = nullptr;

void DeliverWheel(int notches, int screenX, int screenY) {
  // The wheel goes to the focus window, 120 a notch, positive away from the user.
  if (HWND focus = GetFocus()) {
    PostMessageA(focus, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(notches * 120)),
                 MAKELPARAM(screenX, screenY));
  }
}

NativeSurface* SurfaceOf(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record ? record->surface : nullptr;
}

const DisplayCallbacks kCallbacks = {PaintWindowTree, DeliverMouse, DeliverKey, DeliverClose,
                                     DeliverWheel, SurfaceOf};

// The program's own folder.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/'));
}

// The module from the program's own folder, else by its bare name from the program's library
// path and the system's library folders, as LoadLibraryA looks (the build's programs outside
// the install folder find the staged one through their run path); never from the current
// directory. Its functions are bound as they are first called: the module and its twenty-odd
// libraries import thousands of functions, of which a program calls a few hundred, and binding
// all of them at the load delays the first window. (The module is linked with no undefined
// symbol, so none is missing at a call; a missing library still fails the load.)
DisplayToolkit* OpenToolkit() {
  const std::string folder = ProgramFolder();
  void* module = nullptr;
  if (!folder.empty())
    module = dlopen((folder + "/" + kDisplayModuleName).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!module) module = dlopen(kDisplayModuleName, RTLD_LAZY | RTLD_LOCAL);
  if (!module) return nullptr;
  auto open = reinterpret_cast<OpenDisplayToolkitFunction>(dlsym(module, kOpenDisplayToolkitName));
  DisplayToolkit* opened = open ? open(&kCallbacks) : nullptr;
  if (!opened) dlclose(module);
  return opened;
}

Backend Decide() {
  const char* script = std::getenv("ZRT_UI_SCRIPT");
  if (script && *script) return Backend::Unattended;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return Backend::NoDisplay;
  toolkit = OpenToolkit();
  return toolkit ? Backend::Display : Backend::NoDisplay;
}

}  // namespace

Backend ActiveBackend() {
  static const Backend backend = Decide();
  return backend;
}

DisplayToolkit* Toolkit() { return ActiveBackend() == Backend::Display ? toolkit : nullptr; }

const char* NoDisplayMessage() {
  return "There is no display: DISPLAY is not set, or its X server cannot be reached.\n"
         "To run in this terminal instead, start the program with ZRT_UI_SCRIPT=- in its\n"
         "environment: every message box and dialog is then printed here and answered by\n"
         "typing OK, YES or NO (dialogs: click <control id>, escape or close).\n";
}

bool DisplayActive() { return ActiveBackend() == Backend::Display; }

void DisplayPoll() {
  if (DisplayToolkit* display = Toolkit()) display->Poll();
}

void DisplayWait(double seconds) {
  if (DisplayToolkit* display = Toolkit()) display->Wait(seconds);
}

void DisplayWake() {
  if (toolkit) toolkit->Wake();  // any thread: only reads the pointer set before any window
}

SIZE DisplayScreenSize() {
  DisplayToolkit* display = Toolkit();
  return display ? display->ScreenSize() : SIZE{0, 0};
}

std::unique_ptr<NativeSurface> CreateSurface(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  DisplayToolkit* display = Toolkit();
  if (!record || !display) return nullptr;
  return display->CreateSurface(window, *record, ClientAreaOf(*record));
}

}  // namespace zrt::ui
