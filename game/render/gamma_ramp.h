// The display's gamma ramp, through which the brightness option is applied: three identical
// 256-entry ramps, rebuilt from the brightness and handed to the graphics runtime at the present
// after a change.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GammaRamp {
  static constexpr u32 kEntries = 256;
  /*0x000*/ be<u16> ramps[3][kEntries];
  /*0x600*/ be<f32> brightness;
  /*0x604*/ be<u32> dirty;

  static u32 Construct(u32 ramp);
  static void SetBrightness(u32 ramp, f32 brightness);
  static void MarkDirty(u32 ramp);
  // When dirty: rebuilds the ramps and hands them to the device (render thread, device held).
  static void Apply(u32 ramp);
};
GUEST_OFFSET(GammaRamp, brightness, 0x600);
GUEST_SIZE(GammaRamp, 1544);

extern guest::Global<be<u32>> GammaRampInstance;

// Entry `level` of the brightness level table (0 for a level beyond it).
f32 GetFloatTableEntry(u32 level);

}  // namespace game
