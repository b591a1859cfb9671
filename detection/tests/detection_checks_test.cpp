// The five requirement checks, the adapter choice and the HAL search, on a fake result table
// that starts as a machine meeting every requirement; each case changes what it needs.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "detection/FixedText.h"
#include "detection/FormatName.h"
#include "detection/tests/InterpreterFixture.h"

namespace {

using Change = FakeDetectionResults::Entry;
using CheckFn = void (LauncherInterpreter::*)(Detection::DetectionResults&);

// One row of a parameterised test. The changes are laid over the machine that meets every
// requirement, so an empty list is the baseline case. The expected text is the whole of
// UserErrors, line ends included, so an extra line fails the case as surely as a missing one.
struct ThresholdCase {
  const char* name;
  std::vector<Change> changes;
  const char* expected;  // UserErrors after the check
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failed case would be shown as the raw bytes of the struct.
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

// The case's name as a test name, which holds letters, digits and underscores only:
// "DirectX 8.1" becomes "DirectX_8_1".
std::string CaseName(const ::testing::TestParamInfo<ThresholdCase>& info) {
  // GoogleTest needs distinct test names within a suite, so two cases may not differ in
  // punctuation alone.
  std::string name;
  for (const char* c = info.param.name; *c; ++c) {
    // The cast matters because isalnum is undefined for a negative char.
    const bool letter = std::isalnum(static_cast<unsigned char>(*c));
    // A run of other characters gives one underscore and a leading run gives none: "DirectX 8 + 10
    // minor is 9.0" becomes "DirectX_8_10_minor_is_9_0".
    if (letter) name += *c;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// Common base of the check suites. Since Check runs the adapter choice and the HAL search first,
// their lines count in the comparison too, and a key missing from the table shows up as the
// "(ended by missing ...)" suffix.
class CheckTest : public InterpreterTest {
 protected:
  void Expect(CheckFn check, const ThresholdCase& c) {
    // Set is needed here: Add would put the new value at index 1 and leave the good one at index
    // 0. The kind must also fit the getter, so a flag is written as false and not as 0, or Find
    // throws.
    for (const Change& change : c.changes) results.Set(change.key, change.value);
    EXPECT_EQ(c.expected, Check(check)) << c.name;
  }
};

// Each parameter runs as a test of its own with its own SetUp, so the changes of one case never
// reach the next.
class SystemThresholds : public CheckTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(SystemThresholds, AtTheirEdges) { Expect(&LauncherInterpreter::CheckSystem, GetParam()); }

// The numbers sit on both sides of each limit. 253 MiB is 253 * 1048576 = 265289728 bytes; one
// byte less divides down to 252 and fails. A DirectX version is major plus a tenth of minor, so 8
// and 10 make 9.0 and pass, while 8 and 1 make 8.1. The id -1 and the size 0xFFFFFFFF are both
// stored as the int -1 and pass only if read as unsigned. The last case fixes the order of the
// lines, and shows that a missing DirectX does not keep the version from being tested.
INSTANTIATE_TEST_SUITE_P(
    CheckSystem, SystemThresholds,
    ::testing::Values(
        ThresholdCase{"meets every requirement", {}, ""},
        ThresholdCase{"cpu class 8", {{"system/cpu/id", 8}}, "cpu type Pentium 4\r\n"},
        ThresholdCase{"cpu class 9", {{"system/cpu/id", 9}}, ""},
        ThresholdCase{"cpu class above 2^31 is unsigned", {{"system/cpu/id", -1}}, ""},
        ThresholdCase{"789 MHz", {{"system/cpu/frequency", 789}}, "cpu speed 789\r\n"},
        ThresholdCase{"790 MHz", {{"system/cpu/frequency", 790}}, ""},
        ThresholdCase{"os 2 type 5", {{"system/os/id", 2}, {"system/os/type", 5}}, ""},
        ThresholdCase{"os 2 type 4", {{"system/os/id", 2}, {"system/os/type", 4}},
                      "os Windows XP\r\n"},
        ThresholdCase{"os 3 type 0", {{"system/os/id", 3}, {"system/os/type", 0}}, ""},
        ThresholdCase{"os 5 type 9", {{"system/os/id", 5}, {"system/os/type", 9}}, ""},
        ThresholdCase{"os 4 type 5", {{"system/os/id", 4}, {"system/os/type", 5}},
                      "os Windows XP\r\n"},
        ThresholdCase{"os 0", {{"system/os/id", 0}}, "os Windows XP\r\n"},
        ThresholdCase{"os 1", {{"system/os/id", 1}}, "os Windows XP\r\n"},
        ThresholdCase{"252 MiB and a byte short of 253",
                      {{"system/mem/physical", 265289727}}, "memory 252\r\n"},
        ThresholdCase{"253 MiB", {{"system/mem/physical", 265289728}}, ""},
        ThresholdCase{"4 GiB saturated", {{"system/mem/physical", 0xFFFFFFFFu}}, ""},
        ThresholdCase{"no DirectX but version 9.0", {{"directx/installed", false}},
                      "dx not installed\r\n"},
        ThresholdCase{"DirectX 8.1",
                      {{"directx/version/major", 8}, {"directx/version/minor", 1}},
                      "dx version 8.1\r\n"},
        ThresholdCase{"DirectX 8 + 10 minor is 9.0",
                      {{"directx/version/major", 8}, {"directx/version/minor", 10}}, ""},
        ThresholdCase{"DirectX 9.5", {{"directx/version/minor", 5}}, ""},
        ThresholdCase{"every test fails",
                      {{"system/cpu/id", 3},
                       {"system/cpu/frequency", 133},
                       {"system/os/id", 4},
                       {"system/mem/physical", 16777216},
                       {"directx/installed", false},
                       {"directx/version/major", 5},
                       {"directx/version/minor", 2}},
                      "cpu type Pentium 4\r\ncpu speed 133\r\nos Windows XP\r\nmemory 16\r\n"
                      "dx not installed\r\ndx version 5.2\r\n"}),
    CaseName);

// With both names gone from the table, a read of either would throw and Check would return the
// "(ended by missing ...)" text instead of an empty string.
TEST_F(CheckTest, SystemReadsStringKeysOnlyForAFailedTest) {
  results.Remove("system/cpu/modelname");
  results.Remove("system/os");
  EXPECT_EQ("", Check(&LauncherInterpreter::CheckSystem));
}

// Vendor and device ids, and whether the card is rejected.
struct CardCase {
  // The ids are unsigned so that values with high bits set, such as 0xABCD0110, can be given; the
  // table stores them as int.
  unsigned vendor, device;
  bool rejected;
};

TEST_F(CheckTest, VideoCardVendorRules) {
  // Some ids probe how much of the number is compared. 0x5041 is rejected for ATI but 0x10005041
  // is accepted, and Matrox accepts 0x0527 but not 0x10527, so both use the full id. For NVIDIA
  // 0xABCD0110 is rejected just as 0x0110 is.
  const CardCase cases[] = {
      // ATI: both ends of every range rejected, the ids next to them accepted.
      {0x1002, 0x4135, false}, {0x1002, 0x4136, true}, {0x1002, 0x4137, false},
      {0x1002, 0x4157, false}, {0x1002, 0x4158, true}, {0x1002, 0x4159, false},
      {0x1002, 0x4335, false}, {0x1002, 0x4336, true}, {0x1002, 0x4337, false},
      {0x1002, 0x4353, false}, {0x1002, 0x4354, true}, {0x1002, 0x475A, true},
      {0x1002, 0x475B, false}, {0x1002, 0x4C41, false}, {0x1002, 0x4C42, true},
      {0x1002, 0x4D4C, true},  {0x1002, 0x4D4D, false}, {0x1002, 0x5040, false},
      {0x1002, 0x5041, true},  {0x1002, 0x5147, true},  {0x1002, 0x5148, false},
      {0x1002, 0x5156, false}, {0x1002, 0x5157, true},  {0x1002, 0x515A, true},
      {0x1002, 0x515B, false}, {0x1002, 0x5244, false}, {0x1002, 0x5245, true},
      {0x1002, 0x5656, true},  {0x1002, 0x5657, false}, {0x1002, 0x10005041, false},
      // Matrox: one model only.
      {0x102B, 0x0527, false}, {0x102B, 0x0525, true}, {0x102B, 0x10527, true},
      // NVIDIA: the table, by the low 16 bits.
      {0x10DE, 0x0110, true},  {0x10DE, 0x0171, false}, {0x10DE, 0x0250, false},
      {0x10DE, 0xABCD0110, true}, {0x10DE, 0x0008, true}, {0x10DE, 0x01A0, true},
      {0x10DE, 0x0180, false}, {0x10DE, 0x0184, false}, {0x10DE, 0x0185, true},
      // Every other vendor.
      {0x8086, 0x2572, true},  {0x0000, 0x0000, true}, {0x10DF, 0x0250, true},
  };
  for (const CardCase& c : cases) {
    // All cards share one description and so one error text; the trace is what tells which ids
    // failed.
    SCOPED_TRACE(::testing::Message() << std::hex << c.vendor << ":" << c.device);
    FakeDetectionResults card;
    AddGoodMachine(card);
    card.Set(AdapterKey(0, "vendorid"), c.vendor);
    // The revision and the subsystem id keep their good, non-zero values, so even the card 0:0
    // gets the video card line and not the emulation line.
    card.Set(AdapterKey(0, "deviceid"), c.device);
    // A new interpreter starts without the lines and the adapter choice of the card before.
    LauncherInterpreter judge("");
    // The same order as in the fixture's Check, which can't be used here because it works on the
    // fixture's own table and interpreter.
    judge.ChooseAdapter(card);
    judge.FindHalAdapter(card);
    judge.CheckVideoCard(card);
    EXPECT_EQ(c.rejected ? "video card RADEON 9800 PRO\r\n" : "", judge.UserErrors());
  }
}

// A rejected NVIDIA card is reported with the description of adapter 0, even when the card judged
// is adapter 1; a rejected Matrox card is reported with that of the HAL adapter. Two adapters with
// different descriptions make the difference visible.
TEST_F(CheckTest, RejectedNvidiaNamesAdapterZeroOthersTheHalAdapter) {
  // Adapter 0: an Intel card without a HAL device; adapter 1: the card judged, with HAL.
  results.Set("directx/numd3dadapters", 2);
  // Adapter 0 is already in the table from SetUp, so it is changed with Set; adapter 1 is new and
  // can be added whole.
  results.Set(AdapterKey(0, "vendorid"), 0x8086);
  results.Set(AdapterKey(0, "description"), "Intel 865G");
  results.Remove(AdapterKey(0, "caps/devicetype"));
  AddGoodAdapter(results, 1, 0x10DE, 0x0110, "GeForce2 MX");
  EXPECT_EQ("video card Intel 865G\r\n", Check(&LauncherInterpreter::CheckVideoCard));

  // The fixture's interpreter already holds the NVIDIA line and choice, so the second half needs
  // another one.
  LauncherInterpreter matrox("");
  // The device id stays 0x0110, which is not the one accepted Matrox model 0x0527, so the card is
  // still rejected.
  results.Set(AdapterKey(1, "vendorid"), 0x102B);
  results.Set(AdapterKey(1, "description"), "Matrox G400");
  matrox.ChooseAdapter(results);
  matrox.FindHalAdapter(results);
  matrox.CheckVideoCard(results);
  EXPECT_EQ("video card Matrox G400\r\n", matrox.UserErrors());
}

// A suite apart from SystemThresholds, because an instantiation feeds its cases to every TEST_P of
// the suite it names.
class CapsThresholds : public CheckTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(CapsThresholds, AtTheirEdges) { Expect(&LauncherInterpreter::CheckCaps, GetParam()); }

// The same text as AdapterKey(0, "caps/") gives. The adapter number is fixed, so tests that use it
// rely on adapter 0 being the one whose capabilities are read.
const std::string kCaps = "directx/d3dadapter/0/caps/";

// Shader versions are compared and printed by their low 16 bits: 0xFFFF0100 leaves 0x0100, shown
// as 256, and 0x0101 is the lowest that passes. The stream count is signed, so -5 fails; the
// texture stage count is unsigned, so 0xFFFFFFFF passes. In the last case devcaps lacks bit
// 0x00010000 and texturecaps gains bit 0x20 over the good values. Tests are named by position, so
// a case put in the middle renames those after it; the failure message still gives the case's own
// name.
INSTANTIATE_TEST_SUITE_P(
    CheckCaps, CapsThresholds,
    ::testing::Values(
        ThresholdCase{"meets every requirement", {}, ""},
        ThresholdCase{"pixel shader 1.0", {{kCaps + "pixelshaderversion", 0xFFFF0100u}},
                      "pixel shader 256\r\n"},
        ThresholdCase{"pixel shader 1.1", {{kCaps + "pixelshaderversion", 0x0101}}, ""},
        ThresholdCase{"high bits ignored", {{kCaps + "pixelshaderversion", 0x00030100}},
                      "pixel shader 256\r\n"},
        ThresholdCase{"vertex shader 1.0 with pixel shader 2.0",
                      {{kCaps + "vertexshaderversion", 0xFFFE0100u}}, "vertex shader 256\r\n"},
        ThresholdCase{"vertex shader 1.1", {{kCaps + "vertexshaderversion", 0x0101}}, ""},
        ThresholdCase{"no streams", {{kCaps + "maxstreams", 0}}, "feature MIN_STREAMS_2\r\n"},
        ThresholdCase{"negative streams", {{kCaps + "maxstreams", -5}},
                      "feature MIN_STREAMS_2\r\n"},
        ThresholdCase{"two streams", {{kCaps + "maxstreams", 2}}, ""},
        ThresholdCase{"three texture stages", {{kCaps + "maxsimultaneoustextures", 3}},
                      "feature MIN_SIMULTANEOUS_TEX_4\r\n"},
        ThresholdCase{"four texture stages", {{kCaps + "maxsimultaneoustextures", 4}}, ""},
        ThresholdCase{"texture stages unsigned",
                      {{kCaps + "maxsimultaneoustextures", 0xFFFFFFFFu}}, ""},
        ThresholdCase{"no T&L and square textures only",
                      {{kCaps + "devcaps", 0x0010BEF0}, {kCaps + "texturecaps", 0x0001ECE5}},
                      "feature D3DDEVCAPS_HWTRANSFORMANDLIGHT\r\n"
                      "feature NOT_D3DPTEXTURECAPS_SQUAREONLY\r\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The count is kept even though it fails its requirement; a store moved behind the test would
// leave -3 out of the values.
TEST_F(CheckTest, CapsStoresTheStreamCountBeforeItsTest) {
  results.Set(kCaps + "maxstreams", -3);
  Check(&LauncherInterpreter::CheckCaps);
  EXPECT_EQ(-3, interpreter->Caps().streamsCount);
}

// Replaces the capability words by sparse ones, so that each value can be traced to a bit. The
// words still meet every requirement, which the empty error text confirms: only the derived values
// change.
TEST_F(CheckTest, CapsValuesFollowTheirBits) {
  results.Set(kCaps + "devcaps", 0x00010000);      // T&L only: no pure device
  results.Set(kCaps + "devcaps2", 0x10);
  results.Set(kCaps + "texturecaps", 0x82);        // POW2 and alpha palette
  results.Set(kCaps + "rastercaps", 0x00210080);   // ZFog, FogRange, FogVertex
  results.Set(kCaps + "caps2", 0);
  results.Set(kCaps + "maxvertexshaderconst", 96);
  // Every bit but the top one, 0x80000000, which stands for immediate presentation; without it
  // allowDisableVSync must be 0.
  results.Set(kCaps + "presentationintervals", 0x7FFFFFFF);
  EXPECT_EQ("", Check(&LauncherInterpreter::CheckCaps));
  const CapsValues& caps = interpreter->Caps();
  // The names are carried along because the values are plain ints, and a bare mismatch of 0 and 1
  // would not tell which field is wrong. streamsCount is 16 because the good machine's value was
  // not changed.
  const struct {
    const char* name;
    int actual, expected;
  } values[] = {
      {"PureDevice", caps.pureDevice, 0},     {"CanStretchRect", caps.canStretchRect, 1},
      {"NonPow2Textures", caps.nonPow2Textures, 1}, {"AlphaPalette", caps.alphaPalette, 1},
      {"ZFog", caps.zFog, 1},                 {"WFog", caps.wFog, 0},
      {"PixelFog", caps.pixelFog, 0},         {"FogRange", caps.fogRange, 1},
      {"VertexFog", caps.vertexFog, 1},       {"ZBias", caps.zBias, 0},
      {"FullscreenGamma", caps.fullscreenGamma, 0},
      {"MaxVertexShaderConst", caps.maxVertexShaderConst, 96},
      {"AllowDisableVSync", caps.allowDisableVSync, 0},
      {"StreamsCount", caps.streamsCount, 16}, {"SquareOnlyTextures", caps.squareOnlyTextures, 0},
      {"ShadowScaling", caps.shadowScaling, 1},
  };
  for (const auto& v : values) EXPECT_EQ(v.expected, v.actual) << v.name;
}

// The first three members go into the table; the other five are what CapsValues must hold after
// CheckCaps. Rows are filled by position and the last five are all ints, so a swapped pair
// compiles without notice.
struct VendorCase {
  unsigned vendor, device, rasterCaps;
  int invertFogRange, forceVSFog, colorDiffusion, zEnableFix, zBias;
};

TEST_F(CheckTest, VendorRulesCorrectTheCapabilityValues) {
  // The two words differ in bit 0x02000000, one of the two depth-bias bits. zBias needs both:
  // NVIDIA 0x0250 gets 1 with the first word and 0 with the second.
  const unsigned both = 0x07310191, oneBit = 0x05310191;
  // In the ATI rows zEnableFix and zBias are opposites: 0x4242 to 0x496F turns the fix on and
  // zBias off, although the raster bits would allow it, and the neighbours 0x4241 and 0x4970 keep
  // zBias. NVIDIA 0x024F loses zBias where 0x0250 keeps it. Only the NVIDIA rows invert the fog
  // range, and only the Matrox row has no colour diffusion.
  const VendorCase cases[] = {
      {0x10DE, 0x024F, both, 1, 0, 1, 0, 0},   {0x10DE, 0x0250, both, 1, 0, 1, 0, 1},
      {0x10DE, 0x0250, oneBit, 1, 0, 1, 0, 0}, {0x1002, 0x4242, both, 0, 1, 1, 1, 0},
      {0x1002, 0x496F, both, 0, 1, 1, 1, 0},   {0x1002, 0x4241, both, 0, 1, 1, 0, 1},
      {0x1002, 0x4970, both, 0, 1, 1, 0, 1},   {0x1002, 0x5941, both, 0, 1, 1, 1, 0},
      {0x1002, 0x5964, both, 0, 1, 1, 1, 0},   {0x1002, 0x5965, both, 0, 1, 1, 0, 1},
      {0x1002, 0x5148, both, 0, 1, 1, 1, 0},   {0x1002, 0x516D, both, 0, 1, 1, 1, 0},
      {0x1002, 0x516E, both, 0, 1, 1, 0, 1},   {0x102B, 0x0527, both, 0, 1, 0, 0, 0},
      {0x8086, 0x2572, both, 0, 1, 1, 0, 0},
  };
  for (const VendorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.vendor << ":" << c.device);
    FakeDetectionResults card;
    AddGoodMachine(card);
    card.Set(AdapterKey(0, "vendorid"), c.vendor);
    card.Set(AdapterKey(0, "deviceid"), c.device);
    card.Set(AdapterKey(0, "caps/rastercaps"), c.rasterCaps);
    LauncherInterpreter judge("");
    judge.ChooseAdapter(card);
    judge.FindHalAdapter(card);
    // CheckVideoCard is not run, so cards it would reject, such as the Intel one, still get their
    // capability values.
    judge.CheckCaps(card);
    const CapsValues& caps = judge.Caps();
    EXPECT_EQ(c.invertFogRange, caps.invertFogRange);
    EXPECT_EQ(c.forceVSFog, caps.forceVSFog);
    EXPECT_EQ(c.colorDiffusion, caps.colorDiffusion);
    EXPECT_EQ(c.zEnableFix, caps.zEnableFix);
    EXPECT_EQ(c.zBias, caps.zBias);
    // The same for every vendor, and therefore not a column of the table.
    EXPECT_EQ(1, caps.shadowScaling);
  }
}

// The vendor rules run last, so a key missing before them leaves the values as read from the bits.
// The pixel shader line shows that errors found before the gap are kept.
TEST_F(CheckTest, AMissingKeyEndsCapsBeforeTheVendorRules) {
  results.Set(kCaps + "pixelshaderversion", 0x0100);
  results.Remove(kCaps + "presentationintervals");
  results.Set(AdapterKey(0, "vendorid"), 0x8086);  // would clear ZBias if the rules ran
  // The part in brackets comes from the fixture's Check, which catches the exception; it is not
  // text of the interpreter.
  EXPECT_EQ("pixel shader 256\r\n(ended by missing directx/d3dadapter/0/caps/presentationintervals)",
            Check(&LauncherInterpreter::CheckCaps));
  const CapsValues& caps = interpreter->Caps();
  // Still the value taken from the raster bits; the rules would make it 0 for an Intel card, as
  // the vendor table above shows.
  EXPECT_EQ(1, caps.zBias);
  EXPECT_EQ(256, caps.maxVertexShaderConst);
  // allowDisableVSync depends on the missing key itself. For this card the completed check would
  // set shadowScaling, colorDiffusion and forceVSFog to 1, so their zeros prove the early end; the
  // last two would be 0 either way.
  for (int value : {caps.allowDisableVSync, caps.shadowScaling, caps.colorDiffusion,
                    caps.forceVSFog, caps.invertFogRange, caps.zEnableFix}) {
    EXPECT_EQ(0, value);
  }
}

// SetUp gives two adapter format pairs that accept everything: 23 with back buffer 23, and 22 with
// back buffer 21. The helpers overwrite single answers, and must build the same keys as
// AddFormatAnswers or the good answer stays in force.
class DeviceFormatsTest : public CheckTest {
 protected:
  // Sets the answers of one pair: its device type, and every format it accepts.
  void Answer(int adapterFormat, int backBuffer, bool usable, bool acceptsFormats) {
    results.Set(DeviceTypeKey(0, adapterFormat, backBuffer), usable);
    for (const FormatQuery& q : FormatQueries()) {
      for (int f : q.formats) SetFormat(adapterFormat, q.usage, q.type, f, acceptsFormats);
    }
  }
  // Usage and type have to be a combination from FormatQueries: 1 and 3 for render targets, 2 and
  // 1 for depth buffers, 0 and 3 for textures.
  void SetFormat(int adapterFormat, int usage, int type, int format, bool accepted) {
    results.Set(FormatKey(0, adapterFormat, usage, type, format), accepted);
  }
  // Keeps the order of the records, so a comparison also checks that the pair 23 comes before the
  // pair 22.
  std::vector<std::string> RecordNames() const {
    std::vector<std::string> names;
    for (const auto& f : interpreter->AdapterFormats()) names.push_back(f->name);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(DeviceFormatsTest, BothPairsAcceptingEverything) {
  EXPECT_EQ("", Check(&LauncherInterpreter::CheckDeviceFormats));
  // Asserted and not merely expected, because the loop below would pass without a single
  // comparison if no record existed.
  ASSERT_EQ((Names{"D3DFMT_R5G6B5", "D3DFMT_X8R8G8B8"}), RecordNames());
  // Each list keeps the order in which the formats are asked: the depth codes 80, 77, 75, 71 come
  // out as D16, D24X8, D24S8, D32.
  for (const auto& f : interpreter->AdapterFormats()) {
    EXPECT_EQ((Names{"D3DFMT_A8R8G8B8", "D3DFMT_R5G6B5"}), f->renderTargets);
    EXPECT_EQ((Names{"D3DFMT_D16", "D3DFMT_D24X8", "D3DFMT_D24S8", "D3DFMT_D32"}),
              f->bufferDepths);
    EXPECT_EQ((Names{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5", "D3DFMT_A1R5G5B5",
                     "D3DFMT_X1R5G5B5", "D3DFMT_P8", "D3DFMT_DXT1", "D3DFMT_DXT3",
                     "D3DFMT_DXT5"}),
              f->textureFormats);
  }
}

// One usable pair is enough for no line at all. With neither usable there is one line and no
// record, although every format is accepted. A usable pair that accepts nothing is still recorded,
// and gives a line for each of its three empty lists, the depth one in the middle.
TEST_F(DeviceFormatsTest, PairsAndTheirLines) {
  const struct {
    const char* name;
    bool firstUsable, firstAccepts, secondUsable;
    Names records;
    const char* lines;
  } cases[] = {
      {"only the second pair", false, true, true, {"D3DFMT_X8R8G8B8"}, ""},
      {"neither pair", false, true, false, {}, "feature D3DFMT_R5G6B5\r\n"},
      {"a pair accepting nothing", true, false, false, {"D3DFMT_R5G6B5"},
       "feature D3DFMT_R5G6B5\r\nfeature D3DFMT_D16\r\nfeature D3DFMT_R5G6B5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest calls SetUp once per test, not per row, so each row calls it again for a fresh
    // table and interpreter.
    SetUp();
    Answer(23, 23, c.firstUsable, c.firstAccepts);
    Answer(22, 21, c.secondUsable, true);
    EXPECT_EQ(c.lines, Check(&LauncherInterpreter::CheckDeviceFormats));
    EXPECT_EQ(c.records, RecordNames());
    // Must come before the next SetUp: that assigns a new table, which sets the count of
    // outstanding strings back to zero and would hide a string kept by this row. The framework's
    // own TearDown then runs once more on a folder already gone, which remove_all accepts.
    TearDown();
  }
}

// An empty depth list costs a line but not the record. The refused texture format 827611204, DXT1,
// costs no line, since eight of the nine are left.
TEST_F(DeviceFormatsTest, APairWithoutDepthFormatsIsKeptWithItsLine) {
  for (int depth : {80, 77, 75, 71}) SetFormat(23, 2, 1, depth, false);
  SetFormat(23, 0, 3, 827611204, false);
  EXPECT_EQ("feature D3DFMT_D16\r\n", Check(&LauncherInterpreter::CheckDeviceFormats));
  ASSERT_EQ(2u, interpreter->AdapterFormats().size());
  const AdapterFormat& first = *interpreter->AdapterFormats()[0];
  EXPECT_TRUE(first.bufferDepths.empty());
  EXPECT_EQ(8u, first.textureFormats.size());
}

// The first pair is finished, so its record and its line stay. The second stops at depth format
// 75, after 80 and 77 were accepted, and its half-filled record must not appear.
TEST_F(DeviceFormatsTest, AMissingAnswerDropsTheRecordBeingFilled) {
  for (int depth : {80, 77, 75, 71}) SetFormat(23, 2, 1, depth, false);
  results.Remove(FormatKey(0, 22, 2, 1, 75));
  EXPECT_EQ("feature D3DFMT_D16\r\n"
            "(ended by missing directx/d3dadapter/0/checkdeviceformat/1/22/2/1/75)",
            Check(&LauncherInterpreter::CheckDeviceFormats));
  EXPECT_EQ((Names{"D3DFMT_R5G6B5"}), RecordNames());
}

class DisplayModesTest : public CheckTest {
 protected:
  // Mode i is spread over index i of three keys. The old lists are removed first, as Add only
  // appends and the good machine's three modes would otherwise stay in front.
  void ListModes(std::initializer_list<std::array<int, 3>> modes, int adapter = 0) {
    for (const char* item : {"modes/width", "modes/height", "modes/bpp"}) {
      results.Remove(AdapterKey(adapter, item));
    }
    for (const auto& m : modes) {
      results.Add({{AdapterKey(adapter, "modes/width"), m[0]},
                   {AdapterKey(adapter, "modes/height"), m[1]},
                   {AdapterKey(adapter, "modes/bpp"), m[2]}});
    }
  }
};

TEST_F(DisplayModesTest, ModesQualifyFrom640By480At16Bits) {
  // Each failing row is one short in a single dimension, so each limit is tested alone. The width
  // -1 reads as 4294967295 and therefore qualifies.
  const struct {
    std::array<int, 3> mode;
    bool qualifies;
  } cases[] = {{{640, 480, 16}, true}, {{639, 480, 32}, false}, {{640, 479, 32}, false},
               {{640, 480, 15}, false}, {{-1, 480, 16}, true}};  // widths are unsigned
  for (const auto& c : cases) {
    SetUp();
    ListModes({c.mode});
    const std::string lines = Check(&LauncherInterpreter::CheckDisplayModes);
    EXPECT_EQ(c.qualifies ? "" : "no resolution\r\n", lines) << c.mode[0] << "x" << c.mode[1];
    EXPECT_EQ(c.qualifies ? 1u : 0u, interpreter->Resolutions().size());
    TearDown();
  }
}

// A repeat is dropped only if all three numbers agree: the second 800,600,32 goes, while
// 800,600,16 stays as a mode of its own. The list is not sorted.
TEST_F(DisplayModesTest, DistinctModesKeepTheOrderOfFirstSight) {
  ListModes({{800, 600, 32}, {640, 480, 16}, {800, 600, 32}, {1024, 768, 32}, {800, 600, 16}});
  EXPECT_EQ("", Check(&LauncherInterpreter::CheckDisplayModes));
  EXPECT_EQ((Names{"800,600,32", "640,480,16", "1024,768,32", "800,600,16"}),
            interpreter->Resolutions());
}

// One mode is large enough but has too few bits, the other has the bits but is too small, so
// neither may qualify on part of its numbers.
TEST_F(DisplayModesTest, OnlySmallModesGiveTheResolutionLine) {
  ListModes({{640, 480, 8}, {320, 240, 16}});
  EXPECT_EQ("no resolution\r\n", Check(&LauncherInterpreter::CheckDisplayModes));
}

// Width now has three values and the other keys two, and the fake counts "modes" by its longest
// sub-key, so a third mode is tried and fails at its height. The two modes before it remain
// listed.
TEST_F(DisplayModesTest, AMissingValueKeepsTheModesBeforeItAndNoLine) {
  ListModes({{800, 600, 32}, {1024, 768, 32}});
  results.Add(AdapterKey(0, "modes/width"), 1280);  // a third mode without height or bpp
  EXPECT_EQ("(ended by missing directx/d3dadapter/0/modes/height)",
            Check(&LauncherInterpreter::CheckDisplayModes));
  EXPECT_EQ((Names{"800,600,32", "1024,768,32"}), interpreter->Resolutions());
}

class AdapterChoiceTest : public InterpreterTest {
 protected:
  // Rebuilds the table with one adapter per pair of vendor and HAL flag. Adapter i gets the device
  // id 0x0300 + i and the description "card i", so a test can tell from either which adapter was
  // picked.
  void Adapters(const std::vector<std::pair<unsigned, bool>>& vendorsAndHal) {
    results = FakeDetectionResults();
    AddGoodMachine(results);
    int i = 0;
    for (const auto& [vendor, hal] : vendorsAndHal) {
      // Adapter 0 already came with AddGoodMachine; adding it again would give each of its keys a
      // second value.
      if (i > 0) AddGoodAdapter(results, i, vendor, 0x0300 + i, ("card " + std::to_string(i)).c_str());
      results.Set(AdapterKey(i, "vendorid"), vendor);
      results.Set(AdapterKey(i, "deviceid"), 0x0300 + i);
      results.Set(AdapterKey(i, "description"), ("card " + std::to_string(i)).c_str());
      if (!hal) results.Set(AdapterKey(i, "caps/devicetype"), 2);  // reference rasteriser
      ++i;
    }
    // After the loop i is the number of adapters, so an empty list gives zero.
    results.Set("directx/numd3dadapters", i);
  }
  // The first two steps of Check without a check after them, so UserErrors holds only what the
  // choice and the HAL search wrote.
  void Choose() {
    interpreter->ChooseAdapter(results);
    interpreter->FindHalAdapter(results);
  }
};

TEST_F(AdapterChoiceTest, TheFirstOfFourAdaptersOfASupportedVendorIsChosen) {
  // The two searches are independent: the chosen adapter may be 1 while the HAL adapter is 0. Both
  // stop after four adapters and fall back to 0, but only the HAL search reports its failure.
  const struct {
    const char* name;
    std::vector<std::pair<unsigned, bool>> adapters;
    int chosen, hal;
    const char* lines;
  } cases[] = {
      {"ATI second, HAL first", {{0x8086, true}, {0x1002, true}}, 1, 0, ""},
      {"Matrox third, HAL third", {{0x8086, false}, {0x5333, false}, {0x102B, true}}, 2, 2, ""},
      {"NVIDIA fifth is never looked at",
       {{0x8086, true}, {0x5333, true}, {0x1039, true}, {0x1023, true}, {0x10DE, true},
        {0x1002, true}},
       0, 0, ""},
      {"HAL on the fifth only",
       {{0x10DE, false}, {0x5333, false}, {0x1039, false}, {0x1023, false}, {0x1002, true}},
       0, 0, "no hal\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Adapters(c.adapters);
    Choose();
    // Description and device id are both compared, since they must come from the same adapter.
    EXPECT_EQ("card " + std::to_string(c.chosen), interpreter->AdapterDescription());
    EXPECT_EQ(0x0300u + c.chosen, interpreter->DeviceId());
    EXPECT_EQ(c.hal, interpreter->HalAdapter());
    EXPECT_EQ(c.lines, interpreter->UserErrors());
    TearDown();
  }
}

// The identity of adapter 0 is read whatever the count says. The HAL search does go by the count,
// so it reports no HAL although adapter 0 has a HAL entry in the table.
TEST_F(AdapterChoiceTest, NoAdaptersStillQueriesAdapterZero) {
  results.Set("directx/numd3dadapters", 0);
  results.Set(AdapterKey(0, "deviceid"), 0x4E48);
  Choose();
  EXPECT_EQ(0x1002u, interpreter->VendorId());
  EXPECT_EQ("RADEON 9800 PRO", interpreter->AdapterDescription());
  EXPECT_EQ("no hal\r\n", interpreter->UserErrors());
}

// All four numbers must be zero for the emulation line; a revision of 1 alone is enough to avoid
// it.
TEST_F(AdapterChoiceTest, ZeroIdentityIsAnEmulatedCard) {
  for (const char* item : {"vendorid", "deviceid", "revision", "subsysid"}) {
    results.Set(AdapterKey(0, item), 0);
  }
  results.Set(AdapterKey(0, "description"), "Emulated VGA");
  Choose();
  EXPECT_EQ("emulation Emulated VGA\r\n", interpreter->UserErrors());
  results.Set(AdapterKey(0, "revision"), 1);
  // The first interpreter still holds the emulation line, so the changed card is judged by a new
  // one.
  LauncherInterpreter withRevision("");
  withRevision.ChooseAdapter(results);
  EXPECT_EQ("", withRevision.UserErrors());
}

// The absent key must count as no devices and not end in an exception: Choose catches nothing, so
// a throw would fail the test.
TEST_F(AdapterChoiceTest, NoDeviceTypeValuesMeansNoHal) {
  results.Remove(AdapterKey(0, "caps/devicetype"));
  Choose();
  EXPECT_EQ("no hal\r\n", interpreter->UserErrors());
  EXPECT_EQ(0, interpreter->HalAdapter());
}

// RunChecks handles a missing key itself: it writes the "missing" line, gives up the rest of that
// check and goes on with the next. Three checks are cut short here, two of them after an error
// line of their own, which must stay in front of the missing key's line.
TEST_F(InterpreterTest, AMissingKeyCutsOneCheckShortAndTheNextRuns) {
  results.Set("system/cpu/id", 8);
  results.Remove("system/cpu/frequency");
  results.Set(kCaps + "maxstreams", 1);
  results.Remove(kCaps + "maxvertexshaderconst");
  results.Remove(AdapterKey(0, "checkdevicetype/1/23/23"));
  interpreter->ChooseAdapter(results);
  interpreter->FindHalAdapter(results);
  interpreter->RunChecks(results);
  EXPECT_EQ("cpu type Pentium 4\r\n"
            "missing system/cpu/frequency\r\n"
            "feature MIN_STREAMS_2\r\n"
            "missing directx/d3dadapter/0/caps/maxvertexshaderconst\r\n"
            "missing directx/d3dadapter/0/checkdevicetype/1/23/23\r\n",
            interpreter->UserErrors());
}

TEST(FormatName, EveryKnownFormatAtItsPublishedValue) {
  // The large codes are four-character codes, written mostly in hex; 827611204 is 0x31545844, the
  // decimal form that the fixture's format queries use. The unknown codes include a gap between
  // known ones, 72, and values just past a run, 84 and 118.
  const struct {
    uint32_t code;
    const char* name;
  } formats[] = {
      {0, "D3DFMT_UNKNOWN"}, {20, "D3DFMT_R8G8B8"}, {21, "D3DFMT_A8R8G8B8"},
      {22, "D3DFMT_X8R8G8B8"}, {23, "D3DFMT_R5G6B5"}, {24, "D3DFMT_X1R5G5B5"},
      {25, "D3DFMT_A1R5G5B5"}, {26, "D3DFMT_A4R4G4B4"}, {27, "D3DFMT_R3G3B2"}, {28, "D3DFMT_A8"},
      {29, "D3DFMT_A8R3G3B2"}, {30, "D3DFMT_X4R4G4B4"}, {31, "D3DFMT_A2B10G10R10"},
      {32, "D3DFMT_A8B8G8R8"}, {33, "D3DFMT_X8B8G8R8"}, {34, "D3DFMT_G16R16"},
      {35, "D3DFMT_A2R10G10B10"}, {36, "D3DFMT_A16B16G16R16"}, {40, "D3DFMT_A8P8"},
      {41, "D3DFMT_P8"}, {50, "D3DFMT_L8"}, {51, "D3DFMT_A8L8"}, {52, "D3DFMT_A4L4"},
      {60, "D3DFMT_V8U8"}, {61, "D3DFMT_L6V5U5"}, {62, "D3DFMT_X8L8V8U8"},
      {63, "D3DFMT_Q8W8V8U8"}, {64, "D3DFMT_V16U16"}, {67, "D3DFMT_A2W10V10U10"},
      {0x59565955, "D3DFMT_UYVY"}, {0x47424752, "D3DFMT_R8G8_B8G8"}, {0x32595559, "D3DFMT_YUY2"},
      {0x42475247, "D3DFMT_G8R8_G8B8"}, {827611204, "D3DFMT_DXT1"}, {0x32545844, "D3DFMT_DXT2"},
      {0x33545844, "D3DFMT_DXT3"}, {0x34545844, "D3DFMT_DXT4"}, {0x35545844, "D3DFMT_DXT5"},
      {70, "D3DFMT_D16_LOCKABLE"}, {71, "D3DFMT_D32"}, {73, "D3DFMT_D15S1"},
      {75, "D3DFMT_D24S8"}, {77, "D3DFMT_D24X8"}, {79, "D3DFMT_D24X4S4"}, {80, "D3DFMT_D16"},
      {82, "D3DFMT_D32F_LOCKABLE"}, {83, "D3DFMT_D24FS8"}, {81, "D3DFMT_L16"},
      {100, "D3DFMT_VERTEXDATA"}, {101, "D3DFMT_INDEX16"}, {102, "D3DFMT_INDEX32"},
      {110, "D3DFMT_Q16W16V16U16"}, {0x3154454D, "D3DFMT_MULTI2_ARGB8"}, {111, "D3DFMT_R16F"},
      {112, "D3DFMT_G16R16F"}, {113, "D3DFMT_A16B16G16R16F"}, {114, "D3DFMT_R32F"},
      {115, "D3DFMT_G32R32F"}, {116, "D3DFMT_A32B32G32R32F"}, {117, "D3DFMT_CxV8U8"},
      // Codes that are no format the launcher knows.
      {1, "Unknown"}, {72, "Unknown"}, {84, "Unknown"}, {118, "Unknown"}, {0xFFFFFFFF, "Unknown"},
  };
  for (const auto& f : formats) EXPECT_EQ(f.name, FormatName(f.code)) << f.code;
}

}  // namespace

namespace {

// The keys and mode texts are built piece by piece: the result must be what snprintf writes.
TEST(FixedText, WritesWhatSnprintfWritesCutToTheBuffer) {
  // The prefix "directx/d3dadapter/" has 19 characters, so size 20 leaves no room for the number,
  // size 21 cuts 123 to its first digit, and size 24 ends after the "m" of "modes". Size 1 holds
  // the terminator alone. The smallest int is written as a subtraction because 2147483648 does not
  // fit an int; its digits can't be had by negating it as an int.
  const struct {
    size_t size;
    int number;
    const char* item;
  } cases[] = {{260, 0, "vendorid"},     {260, 3, "caps/devicetype"}, {260, -2147483647 - 1, "x"},
               {260, 2147483647, ""},    {24, 12, "modes/width"},     {20, 5, "description"},
               {21, 123, "item"},        {2, 7, "a"},                 {1, 7, "a"}};
  for (const auto& c : cases) {
    // Different filler letters keep two untouched buffers from comparing equal.
    std::vector<char> built(c.size, 'x'), printed(c.size, 'y');
    FixedText(built.data(), c.size) << "directx/d3dadapter/" << c.number << "/" << c.item;
    std::snprintf(printed.data(), c.size, "directx/d3dadapter/%d/%s", c.number, c.item);
    // Compares up to the terminator only; what lies behind it in the buffer is not part of the
    // promise.
    EXPECT_STREQ(printed.data(), built.data()) << c.size << " " << c.number << " " << c.item;
  }
}

}  // namespace
