// Processes of the kernel layer: exit codes, termination, creation failures, and what a child
// is given (command line, current directory, environment).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../kernel/command_line.h"
#include "kernel_test_support.h"

// Starts real child processes through the Win32 process calls and checks what comes back: exit
// codes, creation errors and what a child saw at its start. StartWith tells the helper program
// what to do through CHILD_ACTION, and Finish gives the exit code and closes the handle. A
// "record" child writes a file in scratch_ that Recorded reads, so Finish has to come before
// Recorded. The CommandLine tests at the end start no process and call the splitting and quoting
// functions directly.
extern char** environ;

namespace {

using zrt_test::KernelTest;

class ProcessTest : public KernelTest {
 protected:
  HANDLE StartWith(const std::string& action, const std::string& commandLine = "child",
                   const char* directory = nullptr) {
    // The action travels in the environment because the command line is itself under test. It must
    // be set before Start, since the child takes over the parent's environment, and removed
    // afterwards so that a later child does not inherit it.
    setenv("CHILD_ACTION", action.c_str(), 1);
    HANDLE process = Start(Helper("child_process"), commandLine, directory);
    unsetenv("CHILD_ACTION");
    return process;
  }

  // The four lines a "record" child writes.
  std::vector<std::string> Recorded(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A short file, or one that could not be opened, still gives four strings, the absent ones
    // empty, so callers can index up to [3] without a range check.
    lines.resize(4);
    return lines;
  }
};

TEST_F(ProcessTest, ExitCodesReadBackWithAllTheirBits) {
  struct Case {
    std::string action;
    DWORD code;
  };
  // A POSIX wait status keeps just the low eight bits of an exit code, so 1001 (0x3E9) would come
  // back as 233. These rows demand all 32 bits. A child ended by a signal has no code of its own
  // and is given one by signal number, such as 0xC0000094 for SIGFPE.
  const std::vector<Case> cases = {
      {"exit:1001", 1001},
      {"exit:0xDEAD00", 0xDEAD00},
      {"exit:0xFFFFFFFF", 0xFFFFFFFF},
      {"exit:0", 0},
      {"return:7", 7},
      {"terminate-self:0xC0000409", 0xC0000409},
      {"crash-filter:0xC0000005", 0xC0000005},  // from inside a signal handler
      {"crash-filter:0xE0001234", 0xE0001234},
      {"crash-at-exit:0xC0000005", 0xC0000005},  // the crash's code, not the exit's
      {"segv", 0xC0000005},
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

TEST_F(ProcessTest, ARunningChildIsStillActiveUntilTerminatedWithTheGivenCode) {
  HANDLE child = StartWith("hang");
  ASSERT_NE(child, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(child, 50), WAIT_TIMEOUT);

  // A process handle is waitable beside other objects.
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The idle event is never set and stands first, so the result must name index 1, the child, and
  // not merely report that something was signalled.
  HANDLE both[2] = {idle, child};
  EXPECT_TRUE(TerminateProcess(child, 0xDEAD00));
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 0xDEAD00u);
  EXPECT_FALSE(TerminateProcess(child, 5));  // it has ended: the code stays
  EXPECT_EQ(Finish(child), 0xDEAD00u);
  CloseHandle(idle);
  // Finish has closed the handle, so this call fails on the handle itself, unlike the one above,
  // which failed on an open handle whose process had ended.
  EXPECT_FALSE(TerminateProcess(child, 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ProcessTest, ProgramsThatCannotRunFailCreationWithTheirWin32Error) {
  const std::string plain = scratch_ + "/plain.exe", garbage = scratch_ + "/garbage.exe";
  std::ofstream(plain) << "not a program\n";
  std::ofstream(garbage) << "\x01\x02\x03 not a program either\n";
  // Only this file gets the execute bit. plain.exe is stopped at its permissions with
  // ERROR_ACCESS_DENIED, while garbage.exe gets past them and fails on its contents with
  // ERROR_BAD_EXE_FORMAT.
  ASSERT_EQ(chmod(garbage.c_str(), 0700), 0);
  struct Case {
    std::string program;
    const char* directory;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {scratch_ + "/missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {scratch_ + "/nofolder/x.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {plain, nullptr, ERROR_ACCESS_DENIED},
      {scratch_, nullptr, ERROR_ACCESS_DENIED},
      {garbage, nullptr, ERROR_BAD_EXE_FORMAT},
      {Helper("child_process"), "/no/such/folder", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the preceding case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(Start(c.program, "x", c.directory), nullptr) << c.program;
    EXPECT_EQ(GetLastError(), c.error) << c.program;
  }
  // What the launcher shows for a missing game.
  char text[256] = "";
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "The system cannot find the file specified.\r\n");
}

TEST_F(ProcessTest, TheChildSeesExactlyItsCommandLineDirectoryAndTheParentsEnvironment) {
  const std::string record = scratch_ + "/record.txt";
  // These lines hold what a split into arguments and a rejoin would alter: runs of blanks, outer
  // blanks, an empty line, quotes and a trailing backslash.
  const std::vector<std::string> lines = {"-123",
                                          "",
                                          "ZRT.exe -safe -fail",
                                          "  two  blanks  ",
                                          "quote \"in\" and back\\slash\\",
                                          "\"C:\\Program Files\\x\" \\\\server\\share"};
  setenv("CHILD_MARK", "from the parent", 1);
  for (const std::string& line : lines) {
    HANDLE child = StartWith("record:" + record, line, scratch_.c_str());
    ASSERT_NE(child, nullptr);
    // The record file has the same name in each round, so the child must have ended before it is
    // read or the next one starts.
    ASSERT_EQ(Finish(child), 0u) << line;
    const std::vector<std::string> seen = Recorded(record);
    EXPECT_EQ(seen[0], line);
    EXPECT_EQ(seen[1], scratch_);
    EXPECT_EQ(seen[2], "") << "private variables seen at start-up";
    EXPECT_EQ(seen[3], "from the parent");
  }
  unsetenv("CHILD_MARK");
}

TEST_F(ProcessTest, AnEnvironmentBlockReplacesTheParentsEnvironment) {
  auto startWithBlock = [this](std::vector<std::string> variables) {
    std::string block;
    // A block is a row of NAME=value strings, each closed by a zero, with one more zero at the
    // end: A=1 and B=2 give A=1\0B=2\0\0. The zero is appended as a character because the literal
    // "\0" would append nothing.
    for (const std::string& variable : variables) block += variable + '\0';
    block += '\0';
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    char line[] = "child";
    EXPECT_TRUE(CreateProcessA(Helper("child_process").c_str(), line, nullptr, nullptr, FALSE, 0,
                               &block[0], nullptr, &startup, &info));
    // Finish receives the process handle alone, so the thread handle has to be closed here.
    CloseHandle(info.hThread);
    return Finish(info.hProcess);
  };
  const std::string record = scratch_ + "/record.txt";
  // The parent holds a different value under the same name, so a block that was ignored would show
  // up as "from the parent".
  setenv("CHILD_MARK", "from the parent", 1);
  EXPECT_EQ(startWithBlock({"CHILD_ACTION=record:" + record, "CHILD_MARK=from the block"}), 0u);
  unsetenv("CHILD_MARK");
  EXPECT_EQ(Recorded(record)[3], "from the block");
  // The layer's own variables in a block must not take the place of the ones it passes.
  EXPECT_EQ(startWithBlock({"ZRT_EXIT_CODE_FD=999", "ZRT_COMMAND_LINE=wrong",
                            "CHILD_ACTION=record:" + record}),
            0u);
  EXPECT_EQ(Recorded(record)[0], "child");
  // 1001 does not fit in the eight bits of a wait status, so its arrival shows that the descriptor
  // number 999 from the block did not win.
  EXPECT_EQ(startWithBlock({"ZRT_EXIT_CODE_FD=999", "CHILD_ACTION=exit:1001"}), 1001u);
}

TEST_F(ProcessTest, TheProgramIsTakenFromTheCurrentDirectoryAndTheFolderMayBeAWindowsPath) {
  const std::string record = scratch_ + "/record.txt";
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The current directory belongs to the whole test process. No ASSERT stands between this change
  // and the change back, because its early return would leave later tests in the wrong folder.
  ASSERT_EQ(chdir(ZRT_TEST_BIN_DIR), 0);
  std::string windowsFolder = scratch_;
  for (char& c : windowsFolder)
    if (c == '/') c = '\\';
  HANDLE child = StartWith("record:" + record, "-123", windowsFolder.c_str());
  // No search path: a bare name is the current directory's file, never one found on PATH.
  HANDLE fromPath = Start("ls", "ls");
  // Saved at once, before another call can replace the last error.
  const DWORD pathError = GetLastError();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(fromPath, nullptr);
  EXPECT_EQ(pathError, ERROR_FILE_NOT_FOUND);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(Finish(child), 0u);
  EXPECT_EQ(Recorded(record)[1], scratch_);
}

TEST_F(ProcessTest, AProgramStartedWithoutTheLayerGetsALineBuiltFromItsArguments) {
  const std::string record = scratch_ + "/record.txt";
  const std::string program = Helper("child_process");
  const std::string action = "CHILD_ACTION=record:" + record;
  std::vector<std::string> arguments = {program, "plain", "two words", "say \"hi\"", ""};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must stay unchanged until the spawn.
  // The empty argument works too: its [0] is the terminating zero.
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::vector<std::string> environment = {action};
  // CHILD_ACTION is the whole environment, so the child finds no command line passed by the layer
  // and has to build one from argv.
  char* envp[] = {&environment[0][0], nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string windowsProgram = program;
  for (char& c : windowsProgram)
    if (c == '/') c = '\\';
  // Quotes appear where splitting needs them: two words is wrapped, the quotes inside say "hi" are
  // escaped with backslashes, and the empty argument becomes "" so that it is not lost.
  EXPECT_EQ(Recorded(record)[0], windowsProgram + " plain \"two words\" \"say \\\"hi\\\"\" \"\"");
}

TEST(CommandLine, SplitsAsTheWindowsRunTimeDoes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // Quotes switch splitting at blanks off and on even in mid-word, so ab"c d"e is the single word
  // abc de, and an empty pair of quotes is a word of its own.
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
  // The final backslash is doubled because the closing quote follows it. A single one would make
  // that quote literal and the word would run on.
  EXPECT_EQ(zrt::QuoteArgument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
