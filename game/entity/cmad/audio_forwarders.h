// The sound manager's global effect as the title switches it: on or off, with the two values it
// records. The effect itself is the sound manager's; without one only the values are kept.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GlobalEffectState {
  /*0x00*/ be<u32> on;
  /*0x04*/ be<u32> valueA;
  /*0x08*/ be<u32> valueB;
};
GUEST_SIZE(GlobalEffectState, 12);

extern guest::Global<GlobalEffectState> GlobalEffect;

void SwitchGlobalEffect(u32 on, u32 valueA, u32 valueB);

}  // namespace game
