// The between-frames pass: run by the render thread once a frame, in the frame barrier's callback
// slot 0, while every registered game thread is parked. Work that must not overlap the game
// threads runs here.
#pragma once

#include "runtime/base/types.h"

namespace game {

void BetweenFramesPass(u32 argument);

}  // namespace game
