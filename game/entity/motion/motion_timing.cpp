#include "game/entity/motion/motion_timing.h"

#include <cmath>

#include "game/core/angle.h"
#include "game/entity/play_state.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "runtime/base/number.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// A 50 Hz display frame is 1.2 frames of motion time and a 25 Hz one 2.4: both are whole multiples
// of 0.6, so a time advanced by whole display frames stays on a grid of 0.6. The rate is its
// reciprocal, and adding 0.6 grid steps before the truncation rounds to the nearest grid point with
// room for the rounding error of the products, so an advance is never lost to the snap.
GUEST_CONST(be<f32>, MotionSnapRate, 0x82001EF0, 1.0f / 0.6f);
GUEST_CONST(be<f32>, MotionSnapStep, 0x8200214C, 0.6f);

void WrapAngleInPlace(u32 angle) {
  const f32 a = guest::LoadF32(angle);
  if (a > static_cast<f32>(*AngleHalfTurn)) {
    guest::StoreF32(angle, a - static_cast<f32>(*AngleFullTurn));
  } else if (a < static_cast<f32>(*AngleRangeLow)) {
    guest::StoreF32(angle, a + static_cast<f32>(*AngleFullTurn));
  }
}

u32 IsFiftyHertzDisplay() {
  const u32 rate = RelaxedLoad(DisplayRecordData->refreshRate);
  return rate == 50 || rate == 25 ? 1 : 0;
}

void AdvanceMotionTime(u32 time, f32 rate) {
  const f32 step = static_cast<f32>(PlayState->timeScale) * static_cast<f32>(DisplayRecordData->frameFactor);
  f32 t = std::fma(step, rate, guest::LoadF32(time));
  if (IsFiftyHertzDisplay() != 0) {
    const f32 snap = *MotionSnapStep;
    const s32 n = guest::SaturatingCast<s32>(std::fma(t, static_cast<f32>(*MotionSnapRate), snap));
    t = static_cast<f32>(n) * snap;
  }
  guest::StoreF32(time, t);
}

GUEST_FUNCTION(0x82093B98, IsFiftyHertzDisplay);
GUEST_FUNCTION(0x82094CF0, AdvanceMotionTime);

}  // namespace game
