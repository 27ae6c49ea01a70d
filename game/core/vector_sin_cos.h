// Four sines and four cosines at once, by one reduction and one pair of series.
#pragma once

#include "game/core/vector.h"
#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The routine's own constants: the reduction by whole turns and the series coefficients on the
// odd powers 3..23 (sine) and the even powers 2..22 (cosine).
struct VectorSinCosConstantsData {
  /*0x00*/ be<f32> inverseTurn;
  /*0x04*/ be<f32> turn;
  /*0x08*/ be<f32> sine[11];
  /*0x34*/ be<f32> cosine[11];
};
GUEST_SIZE(VectorSinCosConstantsData, 0x60);

extern ::guest::Constant<VectorSinCosConstantsData> VectorSinCosConstants;

// Writes the sines of the four lanes of `angles` (radians) to the four floats at `sines` and their
// cosines to the four floats at `cosines`.
void VectorSinCos(u32 sines, u32 cosines, zix::PPCVRegister angles);

namespace maths {

void SinCos4(const Float4& angles, Float4& sines, Float4& cosines);

}  // namespace maths

}  // namespace game
