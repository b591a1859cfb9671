// CheckCaps: the Direct3D 9 device capabilities of the HAL adapter, and the capability values
// for "Hardware.ini" with the vendors' corrections.
#include "detection/D3D9Constants.h"
#include "detection/LauncherInterpreter.h"
#include "detection/PciVendors.h"
#include "text/text.h"

namespace {

const uint32_t kMinSimultaneousTextures = 4;
const int32_t kMinStreams = 2;
const uint32_t kMinShaderVersion = 0x0101;  // 1.1: major in the high byte, minor in the low
const uint32_t kFirstNvidiaWithDepthBias = 0x0250;

// Gives 1 only when value holds every bit of mask, which matters for masks of several bits: Bit(4,
// 6) is 0 although one of the two bits is set.
BYTE Bit(uint32_t value, uint32_t mask) { return (value & mask) == mask ? 1 : 0; }

// ATI models whose depth buffer needs the game's Z-enable workaround.
bool NeedsZEnableFix(uint32_t device) {
  return (device >= 0x5941 && device <= 0x5964) || (device >= 0x5148 && device <= 0x516D) ||
         (device >= 0x4242 && device <= 0x496F);
}

}  // namespace

// An unmet requirement goes to AppendProblem and the check carries on, so one run can report
// several shortfalls and still fill caps_. The vendor rules must come last because they overwrite
// values read here.
void LauncherInterpreter::CheckCaps(Detection::DetectionResults& results) {
  const uint32_t devCaps = GetHalInt(results, "caps/devcaps");
  if (!Bit(devCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DDEVCAPS_HWTRANSFORMANDLIGHT"));
  }
  caps_.pureDevice = Bit(devCaps, D3DDEVCAPS_PUREDEVICE);

  const uint32_t devCaps2 = GetHalInt(results, "caps/devcaps2");
  caps_.canStretchRect = Bit(devCaps2, D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);

  const uint32_t textureCaps = GetHalInt(results, "caps/texturecaps");
  if (Bit(textureCaps, D3DPTEXTURECAPS_SQUAREONLY)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "NOT_D3DPTEXTURECAPS_SQUAREONLY"));
  }
  caps_.alphaPalette = Bit(textureCaps, D3DPTEXTURECAPS_ALPHAPALETTE);
  caps_.nonPow2Textures = Bit(textureCaps, D3DPTEXTURECAPS_POW2);

  const uint32_t rasterCaps = GetHalInt(results, "caps/rastercaps");
  caps_.zFog = Bit(rasterCaps, D3DPRASTERCAPS_ZFOG);
  caps_.wFog = Bit(rasterCaps, D3DPRASTERCAPS_WFOG);
  caps_.pixelFog = Bit(rasterCaps, D3DPRASTERCAPS_FOGTABLE);
  caps_.fogRange = Bit(rasterCaps, D3DPRASTERCAPS_FOGRANGE);
  caps_.vertexFog = Bit(rasterCaps, D3DPRASTERCAPS_FOGVERTEX);
  // Needs both the constant and the slope-scaled depth bias; a card with only one of them gets 0.
  // ApplyVendorRules may clear this afterwards but never sets it.
  caps_.zBias =
      Bit(rasterCaps, D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);

  caps_.fullscreenGamma = Bit(GetHalInt(results, "caps/caps2"), D3DCAPS2_FULLSCREENGAMMA);

  if (GetHalInt(results, "caps/maxsimultaneoustextures") < kMinSimultaneousTextures) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "MIN_SIMULTANEOUS_TEX_4"));
  }

  // Stored before the test, so the count is kept even when it is too low and a problem is
  // reported.
  caps_.streamsCount = static_cast<int32_t>(GetHalInt(results, "caps/maxstreams"));
  if (caps_.streamsCount < kMinStreams) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "MIN_STREAMS_2"));
  }

  caps_.maxVertexShaderConst =
      static_cast<int32_t>(GetHalInt(results, "caps/maxvertexshaderconst"));

  // Direct3D puts a marker in the upper half of a shader version, as in 0xFFFF0104 for pixel
  // shader 1.4. The mask leaves 0x0104, which passes; unmasked, even version 0.0 would exceed the
  // minimum.
  const uint32_t pixelShader = GetHalInt(results, "caps/pixelshaderversion") & 0xFFFF;
  if (pixelShader < kMinShaderVersion) {
    AppendProblem(LookupText("STR_UNSUPPORTED_PSHADER_VERSION", pixelShader));
  }
  const uint32_t vertexShader = GetHalInt(results, "caps/vertexshaderversion") & 0xFFFF;
  if (vertexShader < kMinShaderVersion) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VSHADER_VERSION", vertexShader));
  }

  caps_.allowDisableVSync =
      Bit(GetHalInt(results, "caps/presentationintervals"), D3DPRESENT_INTERVAL_IMMEDIATE);

  ApplyVendorRules();
}

// Corrections by the chosen adapter's maker, known from the game's own testing of the cards.
void LauncherInterpreter::ApplyVendorRules() {
  // These five get a value on every call. zBias does not: it must already hold the device's own
  // answer from CheckCaps, which the cases below keep or clear.
  caps_.zEnableFix = 0;
  caps_.shadowScaling = 1;
  caps_.invertFogRange = 0;
  caps_.forceVSFog = 1;
  caps_.colorDiffusion = 1;
  switch (vendorId_) {
    case kVendorNvidia:
      caps_.invertFogRange = 1;
      caps_.forceVSFog = 0;
      // Device 0x0200 loses the bias whatever the card reported; 0x0250 and above keep the
      // reported value, which may be 0.
      if (deviceId_ < kFirstNvidiaWithDepthBias) caps_.zBias = 0;
      break;
    case kVendorAti:
      if (NeedsZEnableFix(deviceId_)) {
        caps_.zEnableFix = 1;
        caps_.zBias = 0;
      }
      break;
    case kVendorMatrox:
      caps_.colorDiffusion = 0;
      caps_.zBias = 0;
      break;
    default:
      // A maker without rules of its own keeps the general values above, but its reported depth
      // bias is dropped.
      caps_.zBias = 0;
      break;
  }
}
