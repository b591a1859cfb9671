// ShellExecuteA: the desktop handler (a fake one, through ZRT_SHELL_OPEN) gets the target as
// its one argument, exactly as given, whatever characters it holds; no shell interprets it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "win32.h"

namespace {

// Runs ShellExecuteA against a throwaway script that appends its argument count and first argument
// to a log in a fresh temporary folder. SetUp writes the script and points the environment
// variable at it before a test makes its call. WaitForCall then polls the log, the only way back
// from the script.
class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zrt-shell-XXXXXX";
    folder_ = mkdtemp(pattern);
    log_ = folder_ + "/calls.log";
    const std::string fake = folder_ + "/fake-open";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log_ << "'\n";
    chmod(fake.c_str(), 0700);
    setenv("ZRT_SHELL_OPEN", fake.c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string WaitForCall() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream in(log_);
      std::stringstream text;
      text << in.rdbuf();
      const std::string call = text.str();
      // The newline comes last in a record, so a log without one is read again.
      if (!call.empty() && call.back() == '\n') return call.substr(0, call.size() - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Never equals an expected "1|..." record, so a timeout fails the comparison.
    return "";
  }

  std::string folder_, log_;
};

TEST_F(ShellOpen, PassesTheTargetAsItsOneArgumentUntouched) {
  const std::string target = "mailto:it's; rm -rf $HOME `id` & \"quoted\" *";
  const HINSTANCE result =
      ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<ULONG_PTR>(result), 32u);
  EXPECT_EQ("1|" + target, WaitForCall());
}

TEST_F(ShellOpen, RefusesOtherVerbsAndEmptyTargets) {
  EXPECT_EQ(static_cast<ULONG_PTR>(SE_ERR_NOASSOC),
            reinterpret_cast<ULONG_PTR>(
                ShellExecuteA(nullptr, "print", "file.txt", nullptr, nullptr, SW_SHOWNORMAL)));
  EXPECT_EQ(static_cast<ULONG_PTR>(ERROR_FILE_NOT_FOUND),
            reinterpret_cast<ULONG_PTR>(
                ShellExecuteA(nullptr, "open", "", nullptr, nullptr, SW_SHOWNORMAL)));
  // Replaces the path from SetUp: a handler that cannot be started must show in the return value,
  // where success is above 32.
  setenv("ZRT_SHELL_OPEN", (folder_ + "/missing-program").c_str(), 1);
  EXPECT_LE(reinterpret_cast<ULONG_PTR>(
                ShellExecuteA(nullptr, "open", "x", nullptr, nullptr, SW_SHOWNORMAL)),
            32u);
}

}  // namespace
