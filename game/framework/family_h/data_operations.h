// The pair sort of the family list objects: arrays of 8-byte pairs ordered by a comparison
// function of the game.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Sorts `count` 8-byte pairs at `pairs` in place with `compare` (a registered function
// (context, a, b) returning negative when the pair at a goes first, 0 or positive); nothing for
// fewer than two pairs.
void SortArray8(u32 context, u32 pairs, u32 count, u32 compare);

}  // namespace game
