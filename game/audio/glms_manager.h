// The game's sound manager as the rest of the game reaches it: one program-wide object, or none.
// Everything that plays a sound asks for it first and does nothing without it.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The single sound manager, 0 while there is none.
extern guest::Global<be<u32>> GlmsManagerInstance;

// The sound manager, or 0.
u32 GetGlmsManager();

// A handle that names no channel.
inline constexpr u32 kNoSoundHandle = 0xFFFF;

// Starts sound `soundId` and answers its channel handle; kNoSoundHandle without a sound manager or
// without its sound player.
u32 PlaySoundById(u32 soundId);

}  // namespace game
