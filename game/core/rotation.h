// Host-side rotation builders behind the Matrix44::SetRotation* operations (declared in
// matrix.h), for maths operations that need a rotation as a local.
#pragma once

#include "game/core/matrix.h"

namespace game::maths {

// Rx, Ry, Rz of an angle in radians after the one-correction wrap of SetRotationX/Y/Z: an angle
// above the half turn loses a turn (but ends no lower than the range's low bound), one below the
// low bound gains a turn (but ends no higher than the half turn). Whole matrices, row 3 = (0, 0, 0, 1).
Float44 RotationX(float angle);
Float44 RotationY(float angle);
Float44 RotationZ(float angle);

}  // namespace game::maths
