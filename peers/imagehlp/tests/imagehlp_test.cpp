// IMAGEHLP.DLL as the crash reporter uses it: loaded at run time, entry points by name.
#include "imagehlp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Going through void (*)() keeps GCC from warning about a cast between unrelated function types. A
// name the library does not export stays null through both casts, for SetUp to catch.
template <class Routine>
Routine LookUp(HMODULE library, const char* name) {
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

class ImageHelpTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so the tests call the three pointers
  // without checking them again.
  void SetUp() override {
    library_ = LoadLibraryA(ZRT_IMAGEHLP_DLL);
    ASSERT_NE(library_, nullptr) << GetLastError();
    stackWalk_ = LookUp<PSTACK_WALK_ROUTINE>(library_, "StackWalk");
    functionTable_ = LookUp<PFUNCTION_TABLE_ACCESS_ROUTINE>(library_, "SymFunctionTableAccess");
    moduleBase_ = LookUp<PGET_MODULE_BASE_ROUTINE>(library_, "SymGetModuleBase");
    ASSERT_TRUE(stackWalk_ && functionTable_ && moduleBase_);
  }
  void TearDown() override { FreeLibrary(library_); }

  // Walks from frame pointer fp with the given machine and mode; the frame pointers seen.
  std::vector<DWORD> Walk(DWORD fp, DWORD machine = IMAGE_FILE_MACHINE_I386,
                          ADDRESS_MODE mode = AddrModeFlat) {
    // Zeroed because StackWalk keeps its own state in the record between calls; the same record
    // must then serve the whole walk.
    STACKFRAME frame = {};
    frame.AddrPC = {0x1234, 0, mode};
    frame.AddrFrame = {fp, 0, mode};
    frame.AddrStack = {fp - 16, 0, mode};
    std::vector<DWORD> frames;
    // The cap turns a walk that would never end into a wrong frame count instead of a hang.
    while (frames.size() < 200 &&
           stackWalk_(machine, GetCurrentProcess(), GetCurrentThread(), &frame, nullptr, nullptr,
                      functionTable_, moduleBase_, nullptr)) {
      frames.push_back(frame.AddrFrame.Offset);
      // Both lists grow across every Walk of a test and are not cleared, so they must be checked
      // before a second call.
      returns_.push_back(frame.AddrReturn.Offset);
      pcs_.push_back(frame.AddrPC.Offset);
    }
    return frames;
  }

  HMODULE library_ = nullptr;
  PSTACK_WALK_ROUTINE stackWalk_ = nullptr;
  PFUNCTION_TABLE_ACCESS_ROUTINE functionTable_ = nullptr;
  PGET_MODULE_BASE_ROUTINE moduleBase_ = nullptr;
  std::vector<DWORD> returns_, pcs_;
};

// Synthetic frames {saved frame pointer, return address} climbing a buffer.
struct Chain {
  // Chain(3) holds {At(1), 0x5000, At(2), 0x5001, 0, 0x5002}; the zero saved pointer marks the
  // outermost frame. The words hold addresses into this very vector, so a copied Chain would still
  // point into the original.
  explicit Chain(int frames) : words(2 * frames, 0) {
    for (int i = 0; i < frames; ++i) {
      words[2 * i] = i + 1 < frames ? At(i + 1) : 0;
      words[2 * i + 1] = 0x5000 + i;
    }
  }
  DWORD At(int i) const { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(&words[2 * i])); }
  std::vector<DWORD> words;
};

TEST_F(ImageHelpTest, WalksTheChainOneFramePerCallAndAlwaysEnds) {
  Chain three(3);
  EXPECT_EQ(Walk(three.At(0)), (std::vector<DWORD>{three.At(0), three.At(1), three.At(2)}));
  EXPECT_EQ(returns_, (std::vector<DWORD>{0x5000, 0x5001, 0x5002}));
  EXPECT_EQ(pcs_, (std::vector<DWORD>{0x1234, 0x5000, 0x5001})) << "a caller runs at the return";

  Chain looping(4);
  // Frame 3 is still reported, but its link leads to a lower address, so the walk stops at four
  // frames rather than running to the cap of 200.
  looping.words[2 * 3] = looping.At(1);  // the last frame points back down the stack
  EXPECT_EQ(Walk(looping.At(0)).size(), 4u);

  struct Case { const char* name; DWORD fp; DWORD machine; ADDRESS_MODE mode; };
  const Case failing[] = {
      {"null frame", 0, IMAGE_FILE_MACHINE_I386, AddrModeFlat},
      {"unreadable frame", 0x10, IMAGE_FILE_MACHINE_I386, AddrModeFlat},
      {"other machine", three.At(0), 0x8664, AddrModeFlat},
      {"segmented mode", three.At(0), IMAGE_FILE_MACHINE_I386, AddrMode1632},
  };
  for (const Case& c : failing) EXPECT_TRUE(Walk(c.fp, c.machine, c.mode).empty()) << c.name;
}

TEST_F(ImageHelpTest, ModuleBaseIsTheSnapshotBaseOfTheModuleHoldingTheAddress) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  MODULEENTRY32 executable = {};
  // Module32First fails unless dwSize is set beforehand.
  executable.dwSize = sizeof executable;
  ASSERT_TRUE(Module32First(snapshot, &executable));
  CloseHandle(snapshot);
  const DWORD base = static_cast<DWORD>(reinterpret_cast<uintptr_t>(executable.modBaseAddr));
  // This instantiation is compiled into the test program, so its address must fall in the
  // executable, the first module of the snapshot.
  const DWORD code = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&LookUp<FARPROC>));
  EXPECT_EQ(moduleBase_(GetCurrentProcess(), code), base);
  EXPECT_EQ(moduleBase_(GetCurrentProcess(), 0x10), 0u);
  EXPECT_EQ(functionTable_(GetCurrentProcess(), code), nullptr) << "no frame-omission records";
}

}  // namespace
