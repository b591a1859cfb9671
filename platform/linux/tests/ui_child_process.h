// Runs a UI test program as a separate process with pipes on its standard streams and an
// environment of the test's choosing (DISPLAY and the ZRT_UI_* variables are removed first,
// so that each test says which back end it wants).
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zrt::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::map<std::string, std::string>& variables,
               std::vector<std::string> arguments = {}) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string setting = *entry;
      const std::string name = setting.substr(0, setting.find('='));
      if (name == "DISPLAY" || name.rfind("ZRT_UI_", 0) == 0 || variables.count(name)) continue;
      environment.push_back(setting);
    }
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& setting : environment) envp.push_back(setting.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string path = program;
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    fcntl(stdout_, F_SETFL, O_NONBLOCK);
    fcntl(stderr_, F_SETFL, O_NONBLOCK);
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {stdin_, stdout_, stderr_}) {
      if (fd >= 0) close(fd);
    }
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Asks the process to end (SIGTERM), so that it can clean up after itself, and kills it
  // when it has not ended within the grace time.
  void Terminate(std::chrono::seconds grace) {
    if (pid_ <= 0 || exited_) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        exited_ = true;
        return;
      }
      poll(nullptr, 0, 20);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

  void Write(const std::string& text) {
    if (stdin_ >= 0) (void)!write(stdin_, text.data(), text.size());
  }
  void CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // Reads until the standard error (or output) holds the text (true) or the time is up.
  bool WaitForError(const std::string& text, std::chrono::seconds limit) {
    return WaitFor(errors_, text, limit);
  }
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit) {
    return WaitFor(output_, text, limit);
  }

  // Waits for the end (closing standard input first) and returns the exit status, or -1 when
  // the process did not end within the limit or died by a signal.
  int Finish(std::chrono::seconds limit) {
    CloseInput();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Pump(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (Pump(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

  const std::string& Output() const { return output_; }
  const std::string& Errors() const { return errors_; }

 private:
  bool WaitFor(const std::string& stream, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (stream.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !Pump(100)) break;
    }
    return stream.find(text) != std::string::npos;
  }

  // One poll of both output pipes; false when both are closed.
  bool Pump(int milliseconds) {
    pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    if (poll(fds, 2, milliseconds) <= 0) return milliseconds > 0 && !(outClosed_ && errClosed_);
    char buffer[4096];
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? output_ : errors_).append(buffer, static_cast<size_t>(got));
        any = true;
      } else if (got == 0) {
        (i == 0 ? outClosed_ : errClosed_) = true;
      }
    }
    return any || !(outClosed_ && errClosed_);
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  bool outClosed_ = false, errClosed_ = false;
  std::string output_, errors_;
};

}  // namespace zrt::test
