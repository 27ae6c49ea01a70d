// Requirement codes of unlockable records: code c (1..16) names progress level c - 1, whose
// countdown must have run out; code 0 and codes above 16 name no level.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The level a requirement code names: 0..15 for codes 1..16, kNoRequirementLevel otherwise.
inline constexpr u32 kNoRequirementLevel = 16;
u32 MapRequirementCode(u32 code);

}  // namespace game
