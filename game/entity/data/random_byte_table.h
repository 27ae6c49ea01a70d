// The program-wide pseudo-random byte sequence: 256 fixed bytes walked by the shared
// RandomByteCursor (game/entity/play_state.h), which wraps from 255 to 0. Draws from the sequence
// are reproducible from the cursor's value. No lock: every user runs on the main game thread.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"

namespace game {

inline constexpr u32 kRandomByteCount = 256;

extern guest::Constant<u8[kRandomByteCount]> RandomByteTable;

// The byte at the cursor; the cursor moves on by one.
u32 TakeRandomByte();

}  // namespace game
