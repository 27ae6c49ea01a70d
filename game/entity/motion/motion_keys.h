// The motion data's vector keys and the scale they are decoded with. The same constant serves the
// pose code as its smallest blend weight and as the margin before a motion's end.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Constant<be<f32>> MotionKeyScale;

}  // namespace game
