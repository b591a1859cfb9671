// Helper program for the named-object tests: runs the steps given as arguments in order, on
// the objects of this process, and ends with exit code 0 when all went as expected, or with
// 100 + the number of the first step that did not.
//
//   mutex NAME        CreateMutexA (initial owner), keeps the handle
//   event NAME        CreateEventA (manual reset, not signalled), keeps the handle
//   open-event NAME   OpenEventA, keeps the handle
//   existed | new     the last create did / did not find the name
//   signalled NAME | unsignalled NAME   a zero wait on NAME's handle does / does not succeed
//   set NAME | reset NAME
//   wait NAME         waits up to 30 s for NAME
//   chdir DIR         makes DIR the current directory
//   hang              waits for ever
//   exit-existed      ends at once with 183 when the last mutex found the name, else 0
#include <map>
#include <string>

#include "win32.h"

namespace {

std::map<std::string, HANDLE> handles;
bool lastExisted = false;
bool mutexExisted = false;

bool Remember(const std::string& name, HANDLE handle) {
  lastExisted = handle && GetLastError() == ERROR_ALREADY_EXISTS;
  handles[name] = handle;
  return handle != nullptr;
}

bool Step(const std::string& verb, const std::string& name) {
  if (verb == "mutex") {
    const bool made = Remember(name, CreateMutexA(nullptr, TRUE, name.c_str()));
    mutexExisted = lastExisted;
    return made;
  }
  if (verb == "event") return Remember(name, CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
  if (verb == "open-event")
    return Remember(name, OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  if (verb == "signalled") return WaitForSingleObject(handles[name], 0) == WAIT_OBJECT_0;
  if (verb == "unsignalled") return WaitForSingleObject(handles[name], 0) == WAIT_TIMEOUT;
  if (verb == "set") return SetEvent(handles[name]) != FALSE;
  if (verb == "reset") return ResetEvent(handles[name]) != FALSE;
  if (verb == "wait") return WaitForSingleObject(handles[name], 30000) == WAIT_OBJECT_0;
  if (verb == "chdir") return SetCurrentDirectoryA(name.c_str()) != FALSE;
  return false;
}

bool TakesName(const std::string& verb) {
  return verb != "existed" && verb != "new" && verb != "hang" && verb != "exit-existed";
}

}  // namespace

int main(int argc, char** argv) {
  int step = 0;
  for (int i = 1; i < argc; ++i, ++step) {
    const std::string verb = argv[i];
    bool ok;
    if (verb == "existed") {
      ok = lastExisted;
    } else if (verb == "new") {
      ok = !lastExisted;
    } else if (verb == "hang") {
      HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      ok = WaitForSingleObject(never, INFINITE) == WAIT_OBJECT_0;
    } else if (verb == "exit-existed") {
      ExitProcess(mutexExisted ? ERROR_ALREADY_EXISTS : 0);
    } else if (i + 1 < argc && TakesName(verb)) {
      ok = Step(verb, argv[++i]);
    } else {
      ok = false;
    }
    if (!ok) ExitProcess(100 + step);
  }
  ExitProcess(0);
}
