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

// Needs every bit of the mask, so a combined mask with just one of its bits present gives 0: value
// 0x04000000 against mask 0x06000000 yields 0.
BYTE Bit(uint32_t value, uint32_t mask) { return (value & mask) == mask ? 1 : 0; }

// ATI models whose depth buffer needs the game's Z-enable workaround.
bool NeedsZEnableFix(uint32_t device) {
  // Both ends of each range count: 0x5941 and 0x5964 match, 0x5965 does not.
  return (device >= 0x5941 && device <= 0x5964) || (device >= 0x5148 && device <= 0x516D) ||
         (device >= 0x4242 && device <= 0x496F);
}

}  // namespace

// Works in one pass over the recorded capability words: a shortfall adds a problem line and the
// check goes on, so the player sees them together. A ResultNotFoundException ends the pass early;
// RunChecks catches it, the fields set so far stay, and ApplyVendorRules is not reached.
void LauncherInterpreter::CheckCaps(Detection::DetectionResults& results) {
  const uint32_t devCaps = GetHalInt(results, "caps/devcaps");
  if (!Bit(devCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "D3DDEVCAPS_HWTRANSFORMANDLIGHT"));
  }
  m_caps.pureDevice = Bit(devCaps, D3DDEVCAPS_PUREDEVICE);

  const uint32_t devCaps2 = GetHalInt(results, "caps/devcaps2");
  m_caps.canStretchRect = Bit(devCaps2, D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);

  const uint32_t textureCaps = GetHalInt(results, "caps/texturecaps");
  // Here the set bit is the problem, the reverse of the transform-and-light test above, hence the
  // "NOT_" in the name passed to the message.
  if (Bit(textureCaps, D3DPTEXTURECAPS_SQUAREONLY)) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "NOT_D3DPTEXTURECAPS_SQUAREONLY"));
  }
  m_caps.alphaPalette = Bit(textureCaps, D3DPTEXTURECAPS_ALPHAPALETTE);
  m_caps.nonPow2Textures = Bit(textureCaps, D3DPTEXTURECAPS_POW2);

  const uint32_t rasterCaps = GetHalInt(results, "caps/rastercaps");
  m_caps.zFog = Bit(rasterCaps, D3DPRASTERCAPS_ZFOG);
  m_caps.wFog = Bit(rasterCaps, D3DPRASTERCAPS_WFOG);
  m_caps.pixelFog = Bit(rasterCaps, D3DPRASTERCAPS_FOGTABLE);
  m_caps.fogRange = Bit(rasterCaps, D3DPRASTERCAPS_FOGRANGE);
  m_caps.vertexFog = Bit(rasterCaps, D3DPRASTERCAPS_FOGVERTEX);
  // Constant and slope-scaled bias must both be reported; one alone leaves zBias at 0.
  m_caps.zBias =
      Bit(rasterCaps, D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);

  m_caps.fullscreenGamma = Bit(GetHalInt(results, "caps/caps2"), D3DCAPS2_FULLSCREENGAMMA);

  if (GetHalInt(results, "caps/maxsimultaneoustextures") < kMinSimultaneousTextures) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "MIN_SIMULTANEOUS_TEX_4"));
  }

  m_caps.streamsCount = static_cast<int32_t>(GetHalInt(results, "caps/maxstreams"));
  if (m_caps.streamsCount < kMinStreams) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VIDEO_FEATURE", "MIN_STREAMS_2"));
  }

  m_caps.maxVertexShaderConst =
      static_cast<int32_t>(GetHalInt(results, "caps/maxvertexshaderconst"));

  // Direct3D marks the shader kind in the high 16 bits, so pixel shader 1.1 is recorded as
  // 0xFFFF0101. Without the mask any such value would exceed the minimum; with it 0x0101 passes
  // and 0x0100 fails.
  const uint32_t pixelShader = GetHalInt(results, "caps/pixelshaderversion") & 0xFFFF;
  if (pixelShader < kMinShaderVersion) {
    AppendProblem(LookupText("STR_UNSUPPORTED_PSHADER_VERSION", pixelShader));
  }
  const uint32_t vertexShader = GetHalInt(results, "caps/vertexshaderversion") & 0xFFFF;
  if (vertexShader < kMinShaderVersion) {
    AppendProblem(LookupText("STR_UNSUPPORTED_VSHADER_VERSION", vertexShader));
  }

  m_caps.allowDisableVSync =
      Bit(GetHalInt(results, "caps/presentationintervals"), D3DPRESENT_INTERVAL_IMMEDIATE);

  // Has to follow the raster capabilities, because the vendor rules overwrite the zBias derived
  // from them.
  ApplyVendorRules();
}

// Corrections by the chosen adapter's maker, known from the game's own testing of the cards.
void LauncherInterpreter::ApplyVendorRules() {
  // Defaults for all makers, set before the switch so that each case states just its differences.
  m_caps.zEnableFix = 0;
  m_caps.shadowScaling = 1;
  m_caps.invertFogRange = 0;
  m_caps.forceVSFog = 1;
  m_caps.colorDiffusion = 1;
  switch (m_vendorId) {
    case kVendorNvidia:
      m_caps.invertFogRange = 1;
      m_caps.forceVSFog = 0;
      // The rules clear zBias but never set it: a newer card keeps what its capabilities reported.
      if (m_deviceId < kFirstNvidiaWithDepthBias) m_caps.zBias = 0;
      break;
    case kVendorAti:
      if (NeedsZEnableFix(m_deviceId)) {
        m_caps.zEnableFix = 1;
        m_caps.zBias = 0;
      }
      break;
    case kVendorMatrox:
      m_caps.colorDiffusion = 0;
      m_caps.zBias = 0;
      break;
    // A maker outside the three loses depth bias even if its driver reports it.
    default:
      m_caps.zBias = 0;
      break;
  }
}
