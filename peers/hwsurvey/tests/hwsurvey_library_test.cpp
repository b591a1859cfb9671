// HwSurvey.dll as a caller sees it: loaded with dlopen and local binding, driven through its
// exports, its exceptions caught by type on this side of the boundary.
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "HwSurvey.h"
#include "tests/support/test_helpers.h"

namespace {

using Detection::DetectionApplication;

// A plug-in that runs a given query against the results.
class ProbeInterpreter : public Detection::Interpreter {
 public:
  // The probe is kept until the interpreter is destroyed, so a lambda that captures locals by
  // reference needs them to live until Run has returned.
  explicit ProbeInterpreter(std::function<void(Detection::DetectionResults&)> probe)
      : probe_(std::move(probe)) {}
  Detection::InterfaceVersion GetVersion() override {
    return Detection::InterfaceVersion(Detection::kInterfaceVersion);
  }
  const char* GetName() override { return "Probe"; }
  int GetPriority() override { return 0; }
  void Interpret(Detection::DetectionResults& results) override {
    // Counted before the probe runs, so a probe that throws still counts as a call.
    ++calls;
    probe_(results);
  }
  int calls = 0;

 private:
  std::function<void(Detection::DetectionResults&)> probe_;
};

// Hands the library a test's interpreter and records whether the library holds the descriptor. It
// keeps a bare reference, so the interpreter has to be declared first and outlive it.
class ProbeDesc : public Detection::InterpreterDesc {
 public:
  explicit ProbeDesc(ProbeInterpreter& interpreter) : interpreter_(interpreter) {}
  Detection::Interpreter* GetInterpreter() override { return &interpreter_; }
  // A balance and not a flag: one Attach gives 1 and the matching Detach gives 0, while a second
  // Detach would show as -1.
  void Attach(DetectionApplication*) override { ++attached; }
  void Detach() override { --attached; }
  const char* GetName() override { return "Probe Desc"; }
  Detection::InterfaceVersion GetVersion() override { return Detection::InterfaceVersion(1); }
  int GetInterpreterCount() override { return 1; }
  int attached = 0;

 private:
  ProbeInterpreter& interpreter_;
};

// Gives a test its own scratch folder and a loaded library. The application stays null until the
// test creates it, because the environment variables that choose its results have to be set first.
class HwSurveyLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/hwsurvey_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. RTLD_LOCAL keeps
    // the library's symbols from serving later lookups by other modules.
    module = dlopen(ZRT_DIST_DIR "/HwSurvey.dll", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    create = reinterpret_cast<CreateApplicationProc>(dlsym(module, "CreateApplication"));
    release = reinterpret_cast<ReleaseApplicationProc>(dlsym(module, "ReleaseApplication"));
    outstanding = reinterpret_cast<long (*)()>(dlsym(module, "HwSurveyOutstandingStrings"));
    ASSERT_TRUE(create && release && outstanding);
  }
  void TearDown() override {
    // The release comes before dlclose, since its code lies in the module. The null checks matter
    // because TearDown also runs after a failed SetUp, and because a test that released the
    // application itself has left the pointer null.
    if (application) release(&application);
    if (module) dlclose(module);
    // The environment belongs to the whole process, so a variable left set would choose the
    // results of the next test.
    unsetenv("HWSURVEY_RESULTS");
    unsetenv("HWSURVEY_OVERRIDES");
    std::system(("rm -rf " + folder).c_str());
  }
  // Creates the application with the given results file as its only source.
  void CreateWithResults(const std::string& text) {
    const std::string file = folder + "/results.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // library opens the file.
    std::ofstream(file) << text;
    setenv("HWSURVEY_RESULTS", file.c_str(), 1);
    create(&application);
    ASSERT_NE(nullptr, application);
  }
  // The description of the DetectionFailedException that operation throws, or "".
  static std::string FailureOf(const std::function<void()>& operation) {
    // Exceptions of other types pass through. StandardExceptionOf depends on that when it wraps
    // RunAll, which calls this method.
    try {
      operation();
    } catch (const Detection::DetectionFailedException& failure) {
      // The text is copied into the returned std::string before the handler ends and the exception
      // object is destroyed.
      return failure.description.c_str();
    }
    return "";
  }
  // Runs the library's operations in the launcher's order; returns the failure, or "".
  std::string RunAll(Detection::InterpreterDesc& descriptor) {
    // The first operation that throws skips the rest. With a failure in AddInterpreter, for
    // example, Run is not reached and the interpreter's call count stays 0.
    return FailureOf([&] {
      application->SetLogFile((folder + "/Detection.log").c_str());
      application->Prepare();
      application->AddInterpreter(&descriptor);
      application->Run();
      application->DumpResults();
    });
  }

  std::string folder;
  void* module = nullptr;
  CreateApplicationProc create = nullptr;
  ReleaseApplicationProc release = nullptr;
  long (*outstanding)() = nullptr;
  DetectionApplication* application = nullptr;
};

TEST_F(HwSurveyLibrary, ExceptionsAreCaughtByTypeAcrossTheBoundary) {
  // The file gives the system name and no processor frequency, so the probe's second query has to
  // fail.
  CreateWithResults("system/os = Windows XP\n");
  std::string missingKey, osName;
  ProbeInterpreter interpreter([&](Detection::DetectionResults& results) {
    // The returned string is a temporary, so its characters are copied into a std::string within
    // the same statement.
    osName = results.GetString("system/os", 0).c_str();
    try {
      results.GetInt("system/cpu/frequency", 0);
    } catch (const Detection::ResultNotFoundException& missing) {
      missingKey = missing.key.c_str();
    }
  });
  ProbeDesc descriptor(interpreter);
  EXPECT_EQ("", RunAll(descriptor));
  EXPECT_EQ(1, interpreter.calls);
  EXPECT_EQ("Windows XP", osName);
  EXPECT_EQ("system/cpu/frequency", missingKey);
  EXPECT_EQ(1, descriptor.attached);
  // Released here and not in TearDown, so that the Detach reaches a living descriptor and its
  // effect can be checked.
  release(&application);
  EXPECT_EQ(nullptr, application);
  EXPECT_EQ(0, descriptor.attached);
  // The count covers the string returned to the probe and the key carried by the exception; both
  // have been destroyed by now.
  EXPECT_EQ(0, outstanding());
}

TEST_F(HwSurveyLibrary, AnInterpretersExceptionLeavesRunUnchanged) {
  CreateWithResults("a = 1\n");
  // The exception starts in the library's GetInt, leaves through this probe, crosses the library's
  // Run and is caught by type below, with its key still "b".
  ProbeInterpreter interpreter([](Detection::DetectionResults& results) { results.GetInt("b", 0); });
  ProbeDesc descriptor(interpreter);
  application->Prepare();
  application->AddInterpreter(&descriptor);
  std::string key;
  try {
    application->Run();
  } catch (const Detection::ResultNotFoundException& missing) {
    key = missing.key.c_str();
  }
  EXPECT_EQ("b", key);
  release(&application);  // while the descriptor, which the release detaches, still lives
}

TEST_F(HwSurveyLibrary, InjectedFailuresComeFromTheirOperation) {
  const char* operations[] = {"SetLogFile", "Prepare", "AddInterpreter",
                              "Run", "RunAfterInterpret", "DumpResults"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(operations[i]);
    // In the second round the file reads "!fail Prepare = failed in Prepare". It has no line end,
    // so a last line must count without one.
    CreateWithResults(std::string("!fail ") + operations[i] + " = failed in " + operations[i]);
    ProbeInterpreter interpreter([](Detection::DetectionResults&) {});
    ProbeDesc descriptor(interpreter);
    EXPECT_EQ(std::string("failed in ") + operations[i], RunAll(descriptor));
    // The interpreter is called by Run, so only failures from Run on keep it from running.
    EXPECT_EQ(i >= 4 ? 1 : 0, interpreter.calls);
    // Each round releases its application before the next creation overwrites the pointer, and
    // before this round's descriptor goes out of scope.
    release(&application);
  }
  EXPECT_EQ(0, outstanding());
}

// What an operation lets out when the results file makes it throw a standard exception:
// "bad_alloc", "length_error: <what>", or "" when it returns.
std::string StandardExceptionOf(const std::function<void()>& operation) {
  // bad_alloc is told by its type alone because its what() text is up to the C++ library. The
  // length_error text is kept, since it names the operation that threw.
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::length_error& error) {
    return std::string("length_error: ") + error.what();
  }
  return "";
}

TEST_F(HwSurveyLibrary, InjectedStandardExceptionsComeFromTheirOperation) {
  const struct {
    const char* operation;
    const char* kind;
    int interpreterCalls;  // Run calls the interpreter before RunAfterInterpret
  } cases[] = {
      {"SetLogFile", "bad_alloc", 0},   {"Prepare", "length_error", 0},
      {"AddInterpreter", "bad_alloc", 0}, {"Run", "length_error", 0},
      {"RunAfterInterpret", "bad_alloc", 1}, {"DumpResults", "length_error", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    CreateWithResults(std::string("!throw ") + c.operation + " = " + c.kind + "\n");
    ProbeInterpreter interpreter([](Detection::DetectionResults&) {});
    ProbeDesc descriptor(interpreter);
    // The string that RunAll returns is dropped: a DetectionFailedException would leave thrown
    // empty and fail the comparison below. For Run the expected text is "length_error:
    // length_error injected in Run".
    const std::string thrown = StandardExceptionOf([&] { RunAll(descriptor); });
    EXPECT_EQ(std::string(c.kind) == "bad_alloc"
                  ? std::string("bad_alloc")
                  : std::string("length_error: length_error injected in ") + c.operation,
              thrown);
    EXPECT_EQ(c.interpreterCalls, interpreter.calls);
    release(&application);
  }
  EXPECT_EQ(0, outstanding());
}

TEST_F(HwSurveyLibrary, AReleaseThatThrowsStillReleasesTheApplication) {
  for (const char* kind : {"bad_alloc", "length_error"}) {
    SCOPED_TRACE(kind);
    CreateWithResults(std::string("!throw ReleaseApplication = ") + kind + "\n");
    ProbeInterpreter interpreter([](Detection::DetectionResults&) {});
    ProbeDesc descriptor(interpreter);
    // The run itself has to succeed, so that the exception below can come from the release alone.
    ASSERT_EQ("", RunAll(descriptor));
    const std::string thrown = StandardExceptionOf([&] { release(&application); });
    // rfind with position 0 tests for a prefix: "bad_alloc" matches whole, while "length_error"
    // matches the start of "length_error: ...".
    EXPECT_EQ(0u, thrown.rfind(kind, 0)) << thrown;
    // The pointer is cleared although the release threw, which also keeps TearDown from releasing
    // the application a second time.
    EXPECT_EQ(nullptr, application);
    EXPECT_EQ(0, descriptor.attached) << "the application was destroyed";
  }
  EXPECT_EQ(0, outstanding());
}

TEST_F(HwSurveyLibrary, AnUnreadableOrMalformedResultsFileFailsPrepare) {
  setenv("HWSURVEY_RESULTS", (folder + "/absent.txt").c_str(), 1);
  // Creation accepts the path of an absent file; the error appears when Prepare runs.
  create(&application);
  EXPECT_EQ("cannot read the results file " + folder + "/absent.txt",
            FailureOf([&] { application->Prepare(); }));
  // Released before CreateWithResults stores a new application in the same pointer.
  release(&application);
  CreateWithResults("a = 1\nwhat\n");
  EXPECT_EQ("results file " + folder + "/results.txt, line 2: expected 'key = value'",
            FailureOf([&] { application->Prepare(); }));
}

TEST_F(HwSurveyLibrary, InjectedCrashEndsTheProcessWithAnAccessViolation) {
  CreateWithResults("!crash Prepare\n");
  // EXPECT_EXIT runs the statement in a child process, so the signal ends that child and the
  // remaining tests go on.
  EXPECT_EXIT(application->Prepare(), ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(HwSurveyLibrary, DumpAndLogDescribeTheRun) {
  // The keys are out of order and one is repeated: the dump has to move z to the end and keep
  // first before second.
  CreateWithResults("z = last\na = first\na = second\n");
  ProbeInterpreter interpreter([](Detection::DetectionResults&) {});
  ProbeDesc descriptor(interpreter);
  ASSERT_EQ("", RunAll(descriptor));
  EXPECT_STREQ("a = first\na = second\nz = last\n", application->DumpResults().c_str());
  // The log is read while the application is still alive, so its lines have to be in the file
  // before the release.
  const std::string log = FileBytes(folder + "/Detection.log");
  EXPECT_NE(std::string::npos, log.find("results: results file " + folder + "/results.txt"));
  EXPECT_NE(std::string::npos, log.find("interpreter added: Probe Desc"));
  EXPECT_NE(std::string::npos, log.find("run complete"));
  release(&application);  // while the descriptor, which the release detaches, still lives
}

TEST_F(HwSurveyLibrary, OverridesReplaceMeasuredValues) {
  const std::string file = folder + "/overrides.txt";
  std::ofstream(file) << "system/cpu/frequency = 789\nextra/key = 1\n";
  // HWSURVEY_RESULTS stays unset, so the values come from surveying this machine. One override
  // replaces a measured key and the other adds a key of its own.
  setenv("HWSURVEY_OVERRIDES", file.c_str(), 1);
  create(&application);
  ASSERT_NE(nullptr, application);
  int frequency = 0, extra = 0;
  std::string os;
  ProbeInterpreter interpreter([&](Detection::DetectionResults& results) {
    frequency = results.GetInt("system/cpu/frequency", 0);
    extra = results.GetInt("extra/key", 0);
    os = results.GetString("system/os", 0).c_str();
  });
  ProbeDesc descriptor(interpreter);
  ASSERT_EQ("", RunAll(descriptor));
  EXPECT_EQ(789, frequency);
  EXPECT_EQ(1, extra);
  EXPECT_NE("", os);  // measured
  release(&application);  // while the descriptor, which the release detaches, still lives
}

}  // namespace
