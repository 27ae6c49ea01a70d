// Float constants of the effect system's data that several of its routines share.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// −1.0: turns a value into its negative; with 1.0 it gives the corners of an element's quad.
extern guest::Constant<be<f32>> CtrpFlipFactor;

}  // namespace game
