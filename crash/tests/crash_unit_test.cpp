// The reporter's pieces that need no crash: number and line formatting, the frame-chain walk.
#include "crash/CrashReporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash/ReportFormat.h"

namespace {

TEST(FormatWithCommas, GroupsDigitsInThreesFromTheRight) {
  struct Case { DWORD count; const char* text; };
  const Case cases[] = {
      {0, "0"},           {7, "7"},           {999, "999"},
      {1000, "1,000"},    {12345, "12,345"},  {123456, "123,456"},
      {1234567, "1,234,567"}, {1000000000, "1,000,000,000"}, {4294967295u, "4,294,967,295"},
  };
  for (const Case& c : cases) {
    char buffer[CrashReporter::kNumberSize];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(CrashReporter::FormatWithCommas(c.count, buffer), buffer);
    EXPECT_STREQ(buffer, c.text);
    for (size_t i = strlen(buffer); i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], 0) << "the buffer is zeroed first, at " << i;
  }
}

std::string Formatted(size_t size, const char* format, ...) {
  std::vector<char> buffer(size);
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatReportText(buffer.data(), size, format, arguments);
  va_end(arguments);
  EXPECT_EQ(length, strlen(buffer.data()));
  return buffer.data();
}

TEST(FormatReportText, RendersTheConversionsTheReportUses) {
  const std::string longText(300, 'p');
  struct Case { std::string actual, expected; };
  const Case cases[] = {
      {Formatted(64, "0x%08X", 0x1Au), "0x0000001A"},
      {Formatted(64, "%08X", 0xFFFFFFFFu), "FFFFFFFF"},
      {Formatted(64, "%x|%X", 0xBEEFu, 0xBEEFu), "beef|BEEF"},
      {Formatted(64, "%d %d %d", 0, -5, 2147483647), "0 -5 2147483647"},
      {Formatted(64, "%d", -2147483647 - 1), "-2147483648"},
      {Formatted(64, "%u", 4294967295u), "4294967295"},
      {Formatted(64, "%02d/%02d/%d", 3, 12, 2026), "03/12/2026"},
      {Formatted(64, "%05d", -42), "-0042"},
      {Formatted(64, "[%15s]", "1,234"), "[          1,234]"},
      {Formatted(64, "[%-8s]", "ab"), "[ab      ]"},
      {Formatted(64, "[%*s]", 4, "ab"), "[  ab]"},
      {Formatted(64, "[%-3s]", "abcdef"), "[abcdef]"},
      {Formatted(64, "%.*s...%s", 3, "abcdef", "xyz"), "abc...xyz"},
      {Formatted(64, "%c%c", 'o', 'k'), "ok"},
      {Formatted(64, "100%%"), "100%"},
      {Formatted(64, "%s", static_cast<const char*>(nullptr)), "(null)"},
      {Formatted(64, "%lu", 12ul), "12"},
      {Formatted(254, "%s", longText.c_str()), std::string(253, 'p')},
      {Formatted(6, "%d", 123456789), "12345"},
      {Formatted(1, "abc"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// A stack of synthetic frames: each frame is {saved frame pointer, return address}.
class FrameChain {
 public:
  explicit FrameChain(int frames) : words_(2 * frames + 2, 0) {
    for (int i = 0; i < frames; ++i) {
      words_[2 * i] = i + 1 < frames ? Address(i + 1) : 0;
      words_[2 * i + 1] = 0x1000 + i;
    }
  }
  // The frame i saves frame j instead of its successor.
  void Link(int i, int j) { words_[2 * i] = Address(j); }
  DWORD Address(int i) const {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(&words_[2 * i]));
  }

 private:
  std::vector<DWORD> words_;
};

TEST(WalkFrameChain, StoresReturnAddressesUntilAZeroFramePointerOrTheCapacity) {
  struct Case { const char* name; int frames; int loopFrom; int capacity; int expected; };
  const Case cases[] = {
      {"third saved frame pointer is zero", 3, -1, 50, 3},
      {"first saved frame pointer is zero", 1, -1, 50, 1},
      {"exactly fifty frames", 50, -1, 50, 50},
      {"longer than fifty", 80, -1, 50, 50},
      {"a loop in the chain", 4, 1, 50, 50},
      {"smaller capacity", 10, -1, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameChain chain(c.frames);
    if (c.loopFrom >= 0) chain.Link(c.frames - 1, c.loopFrom);
    std::vector<DWORD> addresses(CrashReporter::kManualWalkDepth + 1, 0xDDDDDDDD);
    const int count = CrashReporter::WalkFrameChain(addresses.data(), c.capacity, chain.Address(0));
    ASSERT_EQ(count, c.expected);
    for (int i = 0; i < count; ++i) {
      const int frame = i < c.frames ? i : c.loopFrom + (i - c.frames) % (c.frames - c.loopFrom);
      EXPECT_EQ(addresses[i], 0x1000u + frame) << "address " << i;
    }
    EXPECT_EQ(addresses[count], 0xDDDDDDDDu) << "nothing stored beyond the count";
  }
}

// The reporter's reads of unknown memory rely on the layer's fault handling, which the
// reporter's own installation sets up; here a null filter does.
void PrepareFaultHandling() { SetUnhandledExceptionFilter(nullptr); }

TEST(WalkFrameChain, AnUnreadableFrameEndsTheChainAndKeepsWhatWasFound) {
  PrepareFaultHandling();
  // The third frame saves an address that is not mapped.
  std::vector<DWORD> addresses(CrashReporter::kManualWalkDepth, 0);
  const DWORD unmapped = 0x10;
  std::vector<DWORD> frames = {0, 0x2000, 0, 0x2001, unmapped, 0x2002};
  frames[0] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&frames[2]));
  frames[2] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&frames[4]));
  frames[4] = unmapped;
  const int count = CrashReporter::WalkFrameChain(
      addresses.data(), CrashReporter::kManualWalkDepth,
      static_cast<DWORD>(reinterpret_cast<uintptr_t>(&frames[0])));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(addresses[0], 0x2000u);
  EXPECT_EQ(addresses[2], 0x2002u);
}

// A return address in this program, just after a call instruction.
__attribute__((noinline)) DWORD ReturnAddressOfThisCall() {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

DWORD AddressOf(const DWORD& word) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(&word));
}

TEST(FrameChainStart, IsEbpWhenReadableElseTheFirstRecordWhoseCallerIsARecordToo) {
  PrepareFaultHandling();
  const DWORD returnAddress = ReturnAddressOfThisCall();
  // A stack as a system call leaves it in code without frame pointers: at 0 the stack pointer;
  // a register pushed beside a return address (2, 3), whose "frame" is no record; then the
  // chain's first record (6, 7) and its caller's (8, 9).
  std::vector<DWORD> stack(16, 0x11111111);
  stack[2] = AddressOf(stack[12]);  // climbs, but stack[12] holds no record
  stack[3] = returnAddress;
  stack[6] = AddressOf(stack[8]);
  stack[7] = returnAddress;
  stack[8] = AddressOf(stack[10]);
  stack[9] = returnAddress;
  stack[10] = 0;
  CONTEXT context = {};
  context.Esp = AddressOf(stack[0]);

  struct Case { const char* name; DWORD ebp; DWORD start; };
  const Case cases[] = {
      {"a readable frame above the stack pointer", AddressOf(stack[8]), AddressOf(stack[8])},
      {"a system call's argument in ebp", 0xFFFFFFFF, AddressOf(stack[6])},
      {"a frame pointer below the stack pointer", AddressOf(stack[0]) - 64, AddressOf(stack[6])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context.Ebp = c.ebp;
    EXPECT_EQ(CrashReporter::FrameChainStart(context), c.start);
  }
}

TEST(WalkFrameChain, ZeroCapacityReadsNothing) {
  DWORD address = 0;
  EXPECT_EQ(CrashReporter::WalkFrameChain(&address, 0, 0), 0);  // frame pointer 0 is unreadable
}

}  // namespace
