// HwSurvey.dll as a Windows caller sees it: loaded with LoadLibrary, driven through its
// exports, its exceptions caught by type on this side of the boundary, and the live survey
// asked every key that the launcher queries.
//
//   hwsurvey_win32_check <HwSurvey.dll> <samples folder>   runs the checks; exit code 0 when
//                                                          every one passes
//   hwsurvey_win32_check <HwSurvey.dll> --dump             prints the live survey's results
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "HwSurvey.h"

namespace {

using Detection::DetectionApplication;
using Detection::DetectionResults;

// A plug-in that runs a given probe against the results.
class ProbeInterpreter : public Detection::Interpreter, public Detection::InterpreterDesc {
 public:
  explicit ProbeInterpreter(std::function<void(DetectionResults&)> probe)
      : probe_(std::move(probe)) {}
  // Both base classes declare GetVersion, and this one override answers for both, so the
  // descriptor also reports kInterfaceVersion. GetName is shared in the same way.
  Detection::InterfaceVersion GetVersion() override {
    return Detection::InterfaceVersion(Detection::kInterfaceVersion);
  }
  const char* GetName() override { return "Probe"; }
  int GetPriority() override { return 0; }
  void Interpret(DetectionResults& results) override { probe_(results); }
  // The object is its own descriptor, so a single lifetime covers what the library holds: it has
  // to outlive the application it is added to.
  Detection::Interpreter* GetInterpreter() override { return this; }
  void Attach(DetectionApplication*) override {}
  void Detach() override {}
  int GetInterpreterCount() override { return 1; }

 private:
  std::function<void(DetectionResults&)> probe_;
};

// The library, loaded from a path; unloaded with the object.
class Library {
 public:
  explicit Library(const char* path) : module_(LoadLibraryA(path)) {
    // A failed load does not throw. The three export pointers stay null, and Loaded reports that
    // to main.
    if (!module_) return;
    create = Export<CreateApplicationProc>("CreateApplication");
    release = Export<ReleaseApplicationProc>("ReleaseApplication");
    outstanding = Export<long (*)()>("HwSurveyOutstandingStrings");
  }
  ~Library() {
    // The code behind the exports goes away here, so applications and the library's strings have
    // to be gone before this object is.
    if (module_) FreeLibrary(module_);
  }
  // A copy would free the same module handle a second time.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool Loaded() const { return create && release && outstanding; }

  CreateApplicationProc create = nullptr;
  ReleaseApplicationProc release = nullptr;
  long (*outstanding)() = nullptr;

 private:
  template <typename Proc>
  Proc Export(const char* name) {
    // The step through a plain function pointer type keeps compilers from warning about a cast
    // between unlike function types. A missing export comes back as null, which Loaded then finds.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }
  HMODULE module_;
};

// One application of the library, released with the object.
class Application {
 public:
  // create fills in the pointer; it stays null when no application was made, which operator bool
  // shows. The library is kept by reference and has to outlive this object.
  explicit Application(Library& library) : library_(library) { library.create(&application_); }
  ~Application() {
    // Also runs while an exception unwinds, so a check that fails midway still gives its
    // application back.
    if (application_) library_.release(&application_);
  }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  DetectionApplication* operator->() const { return application_; }
  explicit operator bool() const { return application_ != nullptr; }

 private:
  Library& library_;
  DetectionApplication* application_ = nullptr;
};

// Where the results come from while the application is made: a file, or (empty) the survey.
void UseResultsFile(const std::string& fileName) {
  // On Windows an empty value removes the variable, so the same call switches back to the live
  // survey. The setting lasts for the process, so a check that makes an application sets it first.
  _putenv_s("HWSURVEY_RESULTS", fileName.c_str());
}

std::string TemporaryFile(const std::string& text) {
  char folder[MAX_PATH + 1], name[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameA picks an unused name and creates the file. Deleting it
  // is left to the caller.
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "hws", 0, name)) {
    throw std::runtime_error("no temporary file");
  }
  // Binary mode keeps the line ends as given. The temporary stream closes with the statement, so
  // the library finds the complete text.
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

// The failure of a check; a check that returns normally has passed.
struct CheckFailed {
  std::string what;
};
void Expect(bool condition, const std::string& what) {
  // CheckFailed has no base class, so a handler for std::exception does not catch it. Thrown
  // inside a probe, it travels through the library's Run to the handler in main.
  if (!condition) throw CheckFailed{what};
}

// Makes an application and runs its operations in the launcher's order, with the probe as
// the one interpreter. The interpreter outlives the application, which detaches it.
void RunWithProbe(Library& library, const std::function<void(DetectionResults&)>& probe) {
  // Declared before the application: locals are destroyed in reverse order, so the release can
  // still call Detach on it.
  ProbeInterpreter interpreter(probe);
  Application application(library);
  Expect(bool(application), "no application");
  application->SetLogFile(nullptr);
  application->Prepare();
  application->AddInterpreter(&interpreter);
  application->Run();
}

// Every key of the launcher's checks, for the adapters that it looks at.
void QueryLauncherKeys(DetectionResults& results) {
  // Kept as unsigned, so a negative value becomes a very large one and fails the upper bound.
  const unsigned cpuClass = results.GetInt("system/cpu/id", 0);
  Expect(cpuClass >= 1 && cpuClass <= 15, "processor class " + std::to_string(cpuClass));
  Expect(*results.GetString("system/cpu/modelname", 0).c_str() != '\0', "an empty model name");
  // Calls whose result is dropped are checks too: a missing key or a value of another type throws,
  // and main reports the key.
  results.GetInt("system/cpu/frequency", 0);
  Expect(results.GetInt("system/os/id", 0) == 2, "not reported as a Windows NT system");
  results.GetInt("system/os/type", 0);
  results.GetString("system/os", 0);
  Expect(results.GetInt("system/mem/physical", 0) != 0, "no physical memory");
  results.GetBool("directx/installed", 0);
  results.GetInt("directx/version/major", 0);
  results.GetInt("directx/version/minor", 0);
  const unsigned adapters = results.GetInt("directx/numd3dadapters", 0);
  Expect(adapters >= 1, "no adapter");
  // Adapters beyond the fourth are not queried, however many the survey reports.
  for (unsigned a = 0; a < adapters && a < 4; ++a) {
    char key[128];
    // Writes into the one shared buffer and returns it, so a key is good until the next call; the
    // calls below use it at once. For adapter 0 and "vendorid" it yields
    // "directx/d3dadapter/0/vendorid".
    const auto item = [&](const char* name) {
      std::snprintf(key, sizeof key, "directx/d3dadapter/%u/%s", a, name);
      return key;
    };
    for (const char* name : {"vendorid", "deviceid", "revision", "subsysid"}) {
      results.GetInt(item(name), 0);
    }
    results.GetString(item("description"), 0);
    if (results.GetCount(item("caps/devicetype")) == 0) continue;  // no hardware device
    for (const char* name : {"devicetype", "devcaps", "devcaps2", "texturecaps", "rastercaps",
                             "caps2", "maxsimultaneoustextures", "maxstreams",
                             "maxvertexshaderconst", "pixelshaderversion",
                             "vertexshaderversion", "presentationintervals"}) {
      // The joined name is a temporary that lives until the whole statement ends, long enough for
      // item to copy it into the buffer.
      results.GetInt(item((std::string("caps/") + name).c_str()), 0);
    }
    // The first number of a pair also goes into the format queries, so the 2 pairs and 15 queries
    // make 30 format checks for an adapter.
    const int pairs[][2] = {{23, 23}, {22, 21}};
    const int queries[][3] = {{1, 3, 21}, {1, 3, 23}, {2, 1, 80}, {2, 1, 77}, {2, 1, 75},
                              {2, 1, 71}, {0, 3, 21}, {0, 3, 22}, {0, 3, 23}, {0, 3, 25},
                              {0, 3, 24}, {0, 3, 41}, {0, 3, 827611204}, {0, 3, 861165636},
                              {0, 3, 894720068}};
    for (const auto& pair : pairs) {
      // The %d places pass through item unchanged, because the name is an argument there and not
      // the format. GetBool fills them in, giving "directx/d3dadapter/0/checkdevicetype/1/23/23"
      // for adapter 0. Either answer will do; only a missing one throws.
      results.GetBool(item("checkdevicetype/%d/%d/%d"), 0, 1, pair[0], pair[1]);
      for (const auto& q : queries) {
        results.GetBool(item("checkdeviceformat/%d/%d/%d/%d/%d"), 0, 1, pair[0], q[0], q[1],
                        q[2]);
      }
    }
    // modes has no value of its own, so its count comes from its sub-keys. Width, height and bpp
    // must each match it, so that one index describes the same mode in the three lists.
    const unsigned modes = results.GetCount(item("modes"));
    for (const char* name : {"modes/width", "modes/height", "modes/bpp"}) {
      Expect(results.GetCount(item(name)) == modes, std::string("a mode without ") + name);
    }
    for (unsigned m = 0; m < modes; ++m) results.GetInt(item("modes/bpp"), m);
  }
}

// One named check. It passes by returning and fails by throwing; main turns the exception into the
// printed reason.
struct Check {
  const char* name;
  std::function<void(Library&, const std::string& samples)> run;
};

// The checks run in this order. The one that counts outstanding strings has to stay last, since it
// covers the applications made by those before it.
const Check kChecks[] = {
    {"the live survey answers every key the launcher queries",
     [](Library& library, const std::string&) {
       UseResultsFile("");
       RunWithProbe(library, QueryLauncherKeys);
     }},
    {"Direct3D 9 reports adapter 0 with its identity and a hardware device",
     [](Library& library, const std::string&) {
       UseResultsFile("");
       RunWithProbe(library, [](DetectionResults& results) {
         // The message is built before Expect is called, so the description is read even when the
         // vendor id is fine, and it has to exist too.
         Expect(results.GetInt("directx/d3dadapter/0/vendorid", 0) != 0,
                "no identity: " +
                    std::string(results.GetString("directx/d3dadapter/0/description", 0).c_str()));
         // The count is tested first so that GetInt is not called for an absent key; the failure
         // then reads "no hardware device" and not as a missing key.
         Expect(results.GetCount("directx/d3dadapter/0/caps/devicetype") == 1 &&
                    results.GetInt("directx/d3dadapter/0/caps/devicetype", 0) == 1,
                "no hardware device");
         Expect(results.GetCount("directx/d3dadapter/0/modes") > 0, "no display mode");
       });
     }},
    {"a results file is the only source, and a missing key is caught by type here",
     [](Library& library, const std::string& samples) {
       UseResultsFile(samples + "\\meets-requirements.results");
       std::string missing;
       RunWithProbe(library, [&](DetectionResults& results) {
         Expect(results.GetInt("system/cpu/frequency", 0) == 2800, "frequency from the file");
         Expect(results.GetCount("directx/d3dadapter/0/modes") == 8, "modes from the file");
         try {
           results.GetString("system/cpu/vendor", 0);  // measured, so absent here
         } catch (const Detection::ResultNotFoundException& notFound) {
           missing = notFound.key.c_str();
         }
       });
       // Stays empty when the query did not throw, so this catches both a wrong key and an
       // unexpected success.
       Expect(missing == "system/cpu/vendor", "missing key '" + missing + "'");
     }},
    {"a failure the results file names reaches the caller by type",
     [](Library& library, const std::string&) {
       // Prepare throws, so RunWithProbe stops before it adds the interpreter, and the empty probe
       // does not run.
       const std::string file = TemporaryFile("!fail Prepare = the survey broke\n");
       UseResultsFile(file);
       std::string description;
       try {
         RunWithProbe(library, [](DetectionResults&) {});
       } catch (const Detection::DetectionFailedException& failure) {
         description = failure.description.c_str();
       }
       // Deleted before the comparison, which may throw. By now the application has been released
       // by the unwinding.
       DeleteFileA(file.c_str());
       Expect(description == "the survey broke", "failure '" + description + "'");
     }},
    {"an exception of the caller's interpreter passes through Run",
     [](Library& library, const std::string& samples) {
       UseResultsFile(samples + "\\fails-several.results");
       std::string caught;
       try {
         // Thrown by this program's own code and caught by it again, with the library's Run in
         // between.
         RunWithProbe(library, [](DetectionResults&) { throw std::logic_error("probe"); });
       } catch (const std::logic_error& error) {
         caught = error.what();
       }
       Expect(caught == "probe", "the interpreter's exception was lost");
     }},
    {"every string went back to the library",
     [](Library& library, const std::string&) {
       Expect(library.outstanding() == 0,
              std::to_string(library.outstanding()) + " strings outstanding");
     }},
};

int Dump(Library& library) {
  UseResultsFile("");
  Application application(library);
  if (!application) return 1;
  application->Prepare();
  // Prepare alone fills the results, so no interpreter is added and Run is not needed. The
  // returned string lives until fputs is done.
  std::fputs(application->DumpResults().c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means that the checks could not start, for wrong arguments or a library that does
  // not load; 1 means that a check or the dump failed.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <HwSurvey.dll> <samples folder> | --dump\n", argv[0]);
    return 2;
  }
  // Declared outside the try blocks, so the library is still loaded when a handler reads a string
  // that came from it.
  Library library(argv[1]);
  if (!library.Loaded()) {
    std::fprintf(stderr, "cannot load %s or find its exports\n", argv[1]);
    return 2;
  }
  try {
    if (std::string(argv[2]) == "--dump") return Dump(library);
  } catch (const Detection::DetectionFailedException& failure) {
    std::fprintf(stderr, "detection failed: %s\n", failure.description.c_str());
    return 1;
  }
  int failures = 0;
  for (const Check& check : kChecks) {
    std::string problem;
    // Each check has its own try, so one failure is recorded and the remaining checks still run.
    try {
      check.run(library, argv[2]);
    } catch (const CheckFailed& failed) {
      problem = failed.what;
    } catch (const Detection::ResultNotFoundException& missing) {
      problem = std::string("missing key ") + missing.key.c_str();
    } catch (const Detection::DetectionFailedException& failure) {
      problem = std::string("detection failed: ") + failure.description.c_str();
    } catch (const std::exception& error) {
      problem = error.what();
    }
    std::printf("%s: %s%s%s\n", problem.empty() ? "ok" : "FAILED", check.name,
                problem.empty() ? "" : ": ", problem.c_str());
    // Adds 1 for a check that left a reason and 0 for one that passed.
    failures += !problem.empty();
  }
  return failures == 0 ? 0 : 1;
}
