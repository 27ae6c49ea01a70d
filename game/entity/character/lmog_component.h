// The lMoG motion component as the entity state reaches it: a state change of an entity that logs
// its states is handed to it as a motion to play. Its motion layers are not here yet: the hand-over
// is logged and nothing plays.
#pragma once

#include "runtime/base/types.h"

namespace game {

struct LmogComponent {
  // Switches the component to the motion of (recordId, subKey1, subKey2) from `startPosition`.
  static void PlayMotion(u32 component, u32 recordId, u32 subKey1, u32 subKey2, f32 startPosition);
};

}  // namespace game
