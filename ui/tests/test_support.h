// Helpers of the dialog and label tests: temporary folders, files, the transcript, child
// programs, the English texts, and an Xvfb display of the test's own.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework.h"
#include "tests/support/test_helpers.h"
#include "ui/DlgLaunchAnyway.h"

namespace zrt::test {
class XvfbServer;
}

namespace test {

std::string FreshFolder(const std::string& purpose);
void WriteFile(const std::string& path, const std::string& text);
std::vector<nlohmann::json> ReadTranscript(const std::string& path);
// Sets a variable of this process's environment, which children inherit.
void SetVariable(const char* name, const std::string& value);

// A program that appends its one argument, as a line, to the file: the fake desktop handler.
std::string MakeFakeShell(const std::string& folder, const std::string& logFile);

// The English text of a key, from the resource library's source file.
std::string EnglishText(const std::string& key);

struct ProgramResult {
  bool finished = false;
  DWORD exitCode = 0;
};
ProgramResult RunProgram(const std::string& path, const std::string& arguments,
                         const std::string& folder, DWORD timeoutMs);

// The launch-anyway dialog in a test: Shown runs once the dialog's modal loop has started (on
// the message its initialisation posts last, the first of that loop), where the test looks at
// the shown dialog and acts on it.
class DialogOnScreen : public DlgLaunchAnyway {
 protected:
  BOOL OnInitDialog() override;
  virtual void Shown() = 0;

 private:
  LRESULT OnShownMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// Runs the main thread's messages until done() or the time-out; true when done() held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// An Xvfb server of the test's own (the platform tests' server, which picks a free display
// number itself), for the life of the object; DISPLAY names it while it runs.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  bool Running() const;
  const std::string& Problem() const;

 private:
  std::unique_ptr<zrt::test::XvfbServer> server_;
};

// The main of a test on a display of its own: runs every test, unscripted and with the named
// objects in a fresh folder, on an Xvfb server started for them (none while the tests are only
// listed, as the build does to discover them). `started` runs once the server is up, `stopping`
// after the tests, before the server goes.
int RunOnDisplay(int argc, char** argv, const std::string& purpose,
                 const std::function<void()>& started = {},
                 const std::function<void()>& stopping = {});
// The server of RunOnDisplay, while the tests run.
const XvfbServer& Display();

}  // namespace test
