// Constants of the composite rotation builders and the angle decompositions (the operations are
// Matrix44 members, declared in matrix.h).
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// z of the second probe vector (0, 0, AxisProbeLength, 0) of the decompositions; negative.
extern ::guest::Constant<be<f32>> AxisProbeLength;
// Row 0 of a matrix whose y and z both lie within [AxisBandLow, AxisBandHigh] counts as the x axis
// (the degenerate case of the decompositions).
extern ::guest::Constant<be<f32>> AxisBandLow;
extern ::guest::Constant<be<f32>> AxisBandHigh;

}  // namespace game
