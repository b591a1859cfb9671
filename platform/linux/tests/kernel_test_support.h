// Shared by the kernel conformance tests: a private object namespace per test, and starting
// the helper programs through the layer's own CreateProcessA.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "win32.h"

namespace zrt_test {

// Gives the test a namespace folder of its own (ZRT_OBJECTS_DIR) and a scratch folder.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zrt-kernel-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    objects_ = scratch_ + "/objects";
    setenv("ZRT_OBJECTS_DIR", objects_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZRT_OBJECTS_DIR");
    const std::string command = "rm -rf '" + scratch_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  static std::string Helper(const char* name) { return std::string(ZRT_TEST_BIN_DIR "/") + name; }

  // Starts a helper with this command line; the process handle, or null (GetLastError says why).
  static HANDLE Start(const std::string& program, std::string commandLine,
                      const char* directory = nullptr, DWORD* pid = nullptr) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory, &startup, &info))
      return nullptr;
    CloseHandle(info.hThread);
    if (pid) *pid = info.dwProcessId;
    return info.hProcess;
  }

  // Waits (generously) for the process, closes its handle, and gives its exit code.
  static DWORD Finish(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    CloseHandle(process);
    return code;
  }

  std::string scratch_;
  std::string objects_;
};

}  // namespace zrt_test
