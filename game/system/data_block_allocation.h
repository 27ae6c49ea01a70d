// Raw data blocks (block kind 0: loaded pack entries, zlib memory) in the calling thread's current
// heap and direction, as every allocation of the game is made.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kHeapBlockData = 0;

// First fit from the bottom when the thread allocates bottom-up, else from the top. 0 when the
// heap has no room.
u32 AllocateDataBlock(u32 bytes);

}  // namespace game
