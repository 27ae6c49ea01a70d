// Saving the current screen transform while something is measured in plain layout units.
#pragma once

#include "runtime/base/types.h"

namespace game {

// With a current ScreenTransform: copies its 32 bytes to `destination` and resets it to identity
// (scales 1.0, offsets and flags 0). Without one, nothing happens and `destination` is left alone.
void SaveAndResetDisplayTransform(u32 destination);

}  // namespace game
