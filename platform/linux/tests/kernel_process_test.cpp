// Processes: exit codes, termination, creation failures, and what a child is given (command
// line, current directory, environment).
#include <string>
#include <vector>

#include "conformance.h"

namespace {

using zrt_test::Finish;
using zrt_test::Helper;
using zrt_test::KernelTest;
using zrt_test::ScopedVariable;
using zrt_test::Start;

class ProcessTest : public KernelTest {
 protected:
  HANDLE StartWith(const std::string& action, const std::string& commandLine = "child",
                   const char* directory = nullptr) {
    const ScopedVariable variable("CHILD_ACTION", action.c_str());
    return Start(Helper("child_process"), commandLine, directory);
  }

  // The four lines a "record" child writes.
  std::vector<std::string> Recorded(const std::string& file) {
    const std::string text = zrt_test::FileText(file);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    lines.resize(4);
    return lines;
  }
  const std::string record_ = scratch_ + "\\record.txt";
};

TEST_F(ProcessTest, ExitCodesReadBackWithAllTheirBits) {
  struct Case {
    std::string action;
    DWORD code;
  };
  const std::vector<Case> cases = {
      {"exit:1001", 1001},
      {"exit:0xDEAD00", 0xDEAD00},
      {"exit:0xFFFFFFFF", 0xFFFFFFFF},
      {"exit:0", 0},
      {"return:7", 7},
      {"terminate-self:0xC0000409", 0xC0000409},
      {"segv", 0xC0000005},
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
  HANDLE both[2] = {idle, child};
  EXPECT_TRUE(TerminateProcess(child, 0xDEAD00));
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 0xDEAD00u);
  // It has ended: the code stays.
  EXPECT_EQ(TerminateProcess(child, 5) != FALSE,
            ZRT_ON_WINE("Wine lets an ended process be terminated again (the code stays)"));
  EXPECT_EQ(Finish(child), 0xDEAD00u);
  CloseHandle(idle);
  EXPECT_FALSE(TerminateProcess(child, 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ProcessTest, ProgramsThatCannotRunFailCreationWithTheirWin32Error) {
  struct Case {
    std::string program;
    const char* directory;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {scratch_ + "\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {scratch_ + "\\nofolder\\x.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {scratch_, nullptr,
       ZRT_ON_WINE("Wine answers a folder given as the program with ERROR_INVALID_HANDLE")
           ? ERROR_INVALID_HANDLE
           : ERROR_ACCESS_DENIED},
      {Helper("child_process"), "\\no\\such\\folder", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Start(c.program, "x", c.directory), nullptr) << c.program;
    EXPECT_EQ(GetLastError(), c.error) << c.program;
  }
  // What the launcher shows for a missing game.
  char text[256] = "";
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, ZRT_ON_WINE("Wine's own wording of the system texts")
                         ? "File not found.\r\n"
                         : "The system cannot find the file specified.\r\n");
}

TEST_F(ProcessTest, TheChildSeesExactlyItsCommandLineDirectoryAndTheParentsEnvironment) {
  const std::string& record = record_;
  const std::vector<std::string> lines = {"-123",
                                          "",
                                          "ZRT.exe -safe -fail",
                                          "  two  blanks  ",
                                          "quote \"in\" and back\\slash\\",
                                          "\"C:\\Program Files\\x\" \\\\server\\share"};
  const ScopedVariable mark("CHILD_MARK", "from the parent");
  for (const std::string& line : lines) {
    HANDLE child = StartWith("record:" + record, line, scratch_.c_str());
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(Finish(child), 0u) << line;
    const std::vector<std::string> seen = Recorded(record);
    if (line.empty() && ZRT_ON_WINE("Wine gives a child started with an empty command line "
                                    "its quoted program name instead")) {
      EXPECT_EQ(seen[0], "\"" + Helper("child_process") + "\"");
    } else {
      EXPECT_EQ(seen[0], line);
    }
    EXPECT_EQ(seen[1], scratch_);
    EXPECT_EQ(seen[2], "") << "private variables seen at start-up";
    EXPECT_EQ(seen[3], "from the parent");
  }
}

TEST_F(ProcessTest, AnEnvironmentBlockReplacesTheParentsEnvironment) {
  auto startWithBlock = [this](std::vector<std::string> variables) {
    std::string block;
    for (const std::string& variable : variables) block += variable + '\0';
    block += '\0';
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    char line[] = "child";
    EXPECT_TRUE(CreateProcessA(Helper("child_process").c_str(), line, nullptr, nullptr, FALSE, 0,
                               &block[0], nullptr, &startup, &info));
    CloseHandle(info.hThread);
    return Finish(info.hProcess);
  };
  const std::string& record = record_;
  {
    const ScopedVariable mark("CHILD_MARK", "from the parent");
    EXPECT_EQ(startWithBlock({"CHILD_ACTION=record:" + record, "CHILD_MARK=from the block"}),
              0u);
  }
  EXPECT_EQ(Recorded(record)[3], "from the block");
  // The layer's own variables in a block must not take the place of the ones it passes.
  EXPECT_EQ(startWithBlock({"ZRT_EXIT_CODE_FD=999", "ZRT_COMMAND_LINE=wrong",
                            "CHILD_ACTION=record:" + record}),
            0u);
  EXPECT_EQ(Recorded(record)[0], "child");
  EXPECT_EQ(startWithBlock({"ZRT_EXIT_CODE_FD=999", "CHILD_ACTION=exit:1001"}), 1001u);
}

TEST_F(ProcessTest, TheProgramIsTakenFromTheCurrentDirectoryAndTheFolderMayBeAWindowsPath) {
  const std::string& record = record_;
  char previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(zrt_test::ProgramFolder().c_str()));
  const std::string helper = Helper("child_process");
  HANDLE child = StartWith("record:" + record, "-123", scratch_.c_str());
  HANDLE bare = nullptr;
  {
    const ScopedVariable action("CHILD_ACTION", "exit:5");
    bare = Start(helper.substr(helper.find_last_of('\\') + 1), "x");
  }
  // No search path: a bare name is the current directory's file, never one found on PATH.
  HANDLE fromPath = Start("cmd.exe", "cmd");
  const DWORD pathError = GetLastError();
  ASSERT_TRUE(SetCurrentDirectoryA(previous));
  EXPECT_EQ(fromPath, nullptr);
  EXPECT_EQ(pathError, ERROR_FILE_NOT_FOUND);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Finish(bare), 5u);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(Finish(child), 0u);
  EXPECT_EQ(Recorded(record)[1], scratch_);
}

}  // namespace
