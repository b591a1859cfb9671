// What only the Linux layer can show of processes: exit codes of children ended by signals
// or by a signal handler, the errors of files without the execute permission or not in ELF,
// the command line of a program started without the layer, and the layer's command-line
// splitting and quoting.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../kernel/command_line.h"
#include "conformance.h"

namespace {

using zrt_test::Finish;
using zrt_test::Helper;
using zrt_test::ScopedVariable;
using zrt_test::Start;

class LinuxProcess : public zrt_test::KernelTest {
 protected:
  HANDLE StartWith(const std::string& action) {
    const ScopedVariable variable("CHILD_ACTION", action.c_str());
    return Start(Helper("child_process"), "child");
  }
  static std::string FirstLine(const std::string& file) {
    const std::string text = zrt_test::FileText(file);
    return text.substr(0, text.find('\n'));
  }
};

TEST_F(LinuxProcess, SignalsGiveTheMatchingExceptionCodes) {
  struct Case {
    std::string action;
    DWORD code;
  };
  const std::vector<Case> cases = {
      {"crash-filter:0xC0000005", 0xC0000005},  // from inside a signal handler
      {"crash-filter:0xE0001234", 0xE0001234},
      {"crash-at-exit:0xC0000005", 0xC0000005},  // the crash's code, not the exit's
      {"raise:" + std::to_string(SIGILL), 0xC000001D},
      {"raise:" + std::to_string(SIGFPE), 0xC0000094},
      {"raise:" + std::to_string(SIGBUS), 0xC0000005},
      {"raise:" + std::to_string(SIGABRT), 3},
      {"raise:" + std::to_string(SIGTERM), 0xC000013A},
  };
  for (const Case& c : cases) {
    HANDLE child = StartWith(c.action);
    ASSERT_NE(child, nullptr) << c.action << ": " << GetLastError();
    EXPECT_EQ(Finish(child), c.code) << c.action;
  }
}

// Permission bits and the ELF format decide what runs.
TEST_F(LinuxProcess, FilesThatAreNoProgramFailCreationWithTheirWin32Error) {
  std::string posixFolder = scratch_;
  for (char& c : posixFolder)
    if (c == '\\') c = '/';
  const std::string plain = posixFolder + "/plain.exe", garbage = posixFolder + "/garbage.exe";
  std::ofstream(plain) << "not a program\n";
  std::ofstream(garbage) << "\x01\x02\x03 not a program either\n";
  ASSERT_EQ(chmod(garbage.c_str(), 0700), 0);
  struct Case {
    std::string program;
    DWORD error;
  } cases[] = {
      {plain, ERROR_ACCESS_DENIED},  // no execute permission
      {garbage, ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Start(c.program, "x"), nullptr) << c.program;
    EXPECT_EQ(GetLastError(), c.error) << c.program;
  }
}

TEST_F(LinuxProcess, AProgramStartedWithoutTheLayerGetsALineBuiltFromItsArguments) {
  const std::string record = scratch_ + "\\record.txt";
  const std::string windowsProgram = Helper("child_process");
  std::string program = windowsProgram;
  for (char& c : program)
    if (c == '\\') c = '/';
  const std::string action = "CHILD_ACTION=record:" + record;
  std::vector<std::string> arguments = {program, "plain", "two words", "say \"hi\"", ""};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::vector<std::string> environment = {action};
  char* envp[] = {&environment[0][0], nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FirstLine(record), windowsProgram + " plain \"two words\" \"say \\\"hi\\\"\" \"\"");
}

TEST(CommandLine, SplitsAsTheWindowsRunTimeDoes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\b \\\"x", {"a\\\\b", "\"x"}},  // backslashes not before a quote stay
      {"\"a\\\\\" b", {"a\\", "b"}},        // 2n backslashes + quote: n, and it closes
      {"\"a\\\"b\"", {"a\"b"}},             // 2n+1: n and a literal quote
      {"\"\" x", {"", "x"}},
      {"\"a\"\"b\"", {"a\"b"}},  // "" inside quotes is a quote
      {"ab\"c d\"e f", {"abc de", "f"}},
  };
  for (const Case& c : cases) EXPECT_EQ(zrt::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  const std::vector<std::string> words = {"",        "plain",      "two words",         "tab\there",
                                          "q\"uote", "trailing\\", "\\\\server\\share", "end\\\"",
                                          "\\"};
  EXPECT_EQ(zrt::SplitCommandLine(zrt::JoinCommandLine(words)), words);
  EXPECT_EQ(zrt::QuoteArgument("plain"), "plain");
  EXPECT_EQ(zrt::QuoteArgument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
