#include "game/entity/cmad/audio_forwarders.h"

#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(GlobalEffectState, GlobalEffect, guest::kDataSegment);

void SwitchGlobalEffect(u32 on, u32 valueA, u32 valueB) {
  GlobalEffect->on = on;
  GlobalEffect->valueA = valueA;
  GlobalEffect->valueB = valueB;
}

GUEST_FUNCTION_AUTO(SwitchGlobalEffect);

}  // namespace game
