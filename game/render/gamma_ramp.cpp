#include "game/render/gamma_ramp.h"

#include <cmath>

#include "console/graphics/device.h"
#include "game/render/renderer.h"
#include "runtime/base/number.h"

namespace game {

GUEST_GLOBAL(be<u32>, GammaRampInstance, guest::kDataSegment);

// With these the initial brightness gives the identity ramp: tan(pi/4) = 1, entry i = 257 i.
GUEST_CONST(be<f32>, GammaInitialBrightness, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, GammaAngleScale, guest::kDataSegment, 0.785398163f);
GUEST_CONST(be<f32>, GammaAngleCap, guest::kDataSegment, 1.4f);
GUEST_CONST(be<f32>, GammaEntryScale, guest::kDataSegment, 257.0f);
GUEST_CONST(be<f32>, GammaEntryMax, guest::kDataSegment, 65535.0f);

namespace {
constexpr u32 kBrightnessLevels = 11;
constexpr u32 kGammaRampFlags = 2;
struct BrightnessLevels {
  be<f32> values[kBrightnessLevels];
};
// Levels 0-10 of the brightness option around the neutral level 5.
BrightnessLevels MakeLevels() {
  BrightnessLevels l{};
  for (u32 i = 0; i < kBrightnessLevels; ++i) l.values[i] = 0.75f + 0.05f * static_cast<f32>(i);
  return l;
}
}  // namespace

GUEST_CONST(BrightnessLevels, BrightnessLevelTable, guest::kDataSegment, MakeLevels());

f32 GetFloatTableEntry(u32 level) {
  // The options code passes its stored level, which comes from a save: one beyond the table
  // reads nothing.
  return level < kBrightnessLevels ? static_cast<f32>(BrightnessLevelTable->values[level]) : 0.0f;
}

u32 GammaRamp::Construct(u32 ramp) {
  GammaRamp* g = guest::View<GammaRamp>(ramp);
  g->dirty = 0;
  g->brightness = static_cast<f32>(*GammaInitialBrightness);
  *GammaRampInstance = ramp;
  return ramp;
}

void GammaRamp::SetBrightness(u32 ramp, f32 brightness) { guest::View<GammaRamp>(ramp)->brightness = brightness; }
void GammaRamp::MarkDirty(u32 ramp) { guest::View<GammaRamp>(ramp)->dirty = 1; }

void GammaRamp::Apply(u32 ramp) {
  GammaRamp* g = guest::View<GammaRamp>(ramp);
  if (g->dirty == 0) return;
  f32 angle = static_cast<f32>(g->brightness) * static_cast<f32>(*GammaAngleScale);
  if (angle > static_cast<f32>(*GammaAngleCap)) angle = *GammaAngleCap;
  const f32 slope = static_cast<f32>(std::tan(static_cast<f64>(angle)));
  const f32 scale = *GammaEntryScale, top = *GammaEntryMax;
  for (u32 i = 0; i < kEntries; ++i) {
    f32 v = static_cast<f32>(static_cast<f32>(static_cast<f32>(i) * slope) * scale);
    if (v < 0.0f) v = 0.0f;
    if (v >= top) v = top;
    const u16 entry = static_cast<u16>(static_cast<u64>(guest::SaturatingCast<s64>(v)));
    for (u32 k = 0; k < 3; ++k) g->ramps[k][i] = entry;
  }
  console::graphics::GfxDevice::SetGammaRamp(Renderer::GetDevice(*RendererInstance), kGammaRampFlags, ramp);
  g->dirty = 0;
}

}  // namespace game
