// Runs a UI test program as a separate process with pipes on its standard streams (or a
// terminal on its input, as a player typing) and an environment of the test's choosing
// (DISPLAY and the ZRT_UI_* variables are removed first, so that each test says which back
// end it wants).
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zrt::test {

class ChildProcess {
 public:
  // Input::Terminal gives the program a pseudo-terminal as its standard input: what Write
  // sends is typed, and what the terminal echoes is read as Typed().
  enum class Input { Pipe, Terminal };

  ChildProcess(const std::string& program, const std::map<std::string, std::string>& variables,
               std::vector<std::string> arguments = {}, Input input = Input::Pipe) {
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
    std::string terminalName;
    if (input == Input::Terminal ? !OpenTerminal(in, &terminalName) : pipe2(in, O_CLOEXEC) != 0)
      return;
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (input == Input::Terminal) {
      // A session of its own whose controlling terminal it is, as a shell's (Wine's console
      // reads the controlling terminal).
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
      posix_spawn_file_actions_addopen(&actions, 0, terminalName.c_str(), O_RDWR, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string path = program;
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    fcntl(stdout_, F_SETFL, O_NONBLOCK);
    fcntl(stderr_, F_SETFL, O_NONBLOCK);
    if (input == Input::Terminal) {
      terminal_ = stdin_;
      fcntl(terminal_, F_SETFL, O_NONBLOCK);
    }
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {stdin_ == terminal_ ? -1 : stdin_, terminal_, stdout_, stderr_}) {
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
  // On a terminal the input ends as a player ends it, by Ctrl+D; the terminal stays open for
  // its echo.
  void CloseInput() {
    if (stdin_ >= 0 && stdin_ == terminal_) {
      Write("\x04");
    } else if (stdin_ >= 0) {
      close(stdin_);
    }
    stdin_ = -1;
  }

  // Reads until the standard error (or output) holds the text (true) or the time is up.
  bool WaitForError(const std::string& text, std::chrono::seconds limit) {
    return WaitFor(errors_, text, limit);
  }
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit) {
    return WaitFor(output_, text, limit);
  }

  // Input::Terminal: waits until the program has taken the terminal for a read of its own
  // (no line editing, no echo by the terminal), as Wine's console does at each read; what
  // was typed before that is dropped. False when the time is up.
  bool WaitForRawTerminal(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    termios mode{};
    while (tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO))) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(20);
    }
    return true;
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
  const std::string& Typed() const { return typed_; }  // Input::Terminal: its echo

 private:
  // A pseudo-terminal: fds[1] the side that types; fds[0] the program's side, held open here
  // until the program has opened it by its name.
  static bool OpenTerminal(int fds[2], std::string* name) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    const char* path = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int slave = path ? open(path, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
      close(master);
      return false;
    }
    *name = path;
    fds[0] = slave;
    fds[1] = master;
    return true;
  }

  bool WaitFor(const std::string& stream, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (stream.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !Pump(100)) break;
    }
    return stream.find(text) != std::string::npos;
  }

  // One poll of both output pipes (and the terminal's echo); false when both are closed.
  bool Pump(int milliseconds) {
    pollfd fds[3] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}, {terminal_, POLLIN, 0}};
    if (poll(fds, terminal_ >= 0 && !typedEnded_ ? 3 : 2, milliseconds) <= 0)
      return milliseconds > 0 && !(outClosed_ && errClosed_);
    char buffer[4096];
    bool any = false;
    std::string* streams[3] = {&output_, &errors_, &typed_};
    for (int i = 0; i < 3; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        streams[i]->append(buffer, static_cast<size_t>(got));
        any = true;
      } else if (i == 2) {
        typedEnded_ = true;  // the program's side is closed: EIO, not an end of file
      } else if (got == 0) {
        (i == 0 ? outClosed_ : errClosed_) = true;
      }
    }
    return any || !(outClosed_ && errClosed_);
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  int terminal_ = -1;  // Input::Terminal: the typing side, also stdin_ until the input ends
  bool outClosed_ = false, errClosed_ = false, typedEnded_ = false;
  std::string output_, errors_, typed_;
};

}  // namespace zrt::test
