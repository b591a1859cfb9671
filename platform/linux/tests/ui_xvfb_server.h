// An Xvfb server of a test's own for the life of the object. The server picks a free display
// number itself and writes it to its standard output (-displayfd), so tests running side by
// side never share or fight over a display. Running() is false, with Problem() saying why,
// when Xvfb is not installed or did not start.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ui_child_process.h"

namespace zrt::test {

class XvfbServer {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";
  static bool Installed() { return access(kProgram, X_OK) == 0; }

  XvfbServer() {
    if (!Installed()) {
      problem_ = "Xvfb is not installed";
      return;
    }
    server_ = std::make_unique<ChildProcess>(
        kProgram, std::map<std::string, std::string>{},
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp"});
    // A loaded machine may take a while to bring the server up.
    if (!server_->Started() || !server_->WaitForOutput("\n", std::chrono::seconds(60))) {
      problem_ = "Xvfb did not start: " + server_->Errors();
      return;
    }
    name_ = ":" + server_->Output().substr(0, server_->Output().find('\n'));
  }

  // Ended politely, so that it removes its lock file and socket.
  ~XvfbServer() {
    if (server_) server_->Terminate(std::chrono::seconds(10));
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // the value for DISPLAY
  const std::string& Problem() const { return problem_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
  std::string problem_;
};

}  // namespace zrt::test
