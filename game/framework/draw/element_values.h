// The constants the element kind routines share (the cell default size and the reset alpha are the
// slot table's), and the conversion of their float results into
// the integers render nodes take.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Constant<be<f32>> ElementAnchorFactor;
extern guest::Constant<be<f32>> ElementAngleFactor;
extern guest::Constant<be<f32>> ElementColourScale;
extern guest::Constant<be<f32>> ElementHalfTurn;
extern guest::Constant<be<f32>> CellEdgeFactor;
extern guest::Constant<be<f32>> CellAlphaScale;

// channel x the colour scale, rounded to single, truncated and saturated (NaN: INT_MIN).
s32 ColourInteger(f32 channel);

}  // namespace game
