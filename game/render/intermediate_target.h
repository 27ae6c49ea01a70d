// The off-screen target that the axis blur draws its first pass into: made by the render services'
// start-up once the renderer exists, released by the render side's shutdown.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Makes the target (surface, texture object bound in the render-object table) at the back
// buffer's size and publishes it; without room it stays unpublished (logged) and the axis blur
// draws in one pass.
void CreateIntermediateTarget();
// Releases the published target, its surfaces and its texture object at once, and clears the
// word. Only once nothing replays any more: the render thread has ended.
void DestroyIntermediateTarget();

}  // namespace game
