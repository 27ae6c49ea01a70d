// The tuning components' frame parity: 0 or 1, inverted once between every two frames.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<u32>> TuningFrameParity;

void FlipTuningFrameParity();

}  // namespace game
