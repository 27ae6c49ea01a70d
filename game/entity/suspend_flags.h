// The game logic's suspend words: while the flag is set the sound manager fades the game's sounds
// out (and pauses them unless the mode word asks for the alternate fade) and the crowd passes rest.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// 0 or 1.
extern guest::Global<be<u32>> GlobalSuspendFlag;
// Non-zero: the alternate fade-out, which leaves the sounds playing.
extern guest::Global<be<u32>> SuspendModeWord;

}  // namespace game
