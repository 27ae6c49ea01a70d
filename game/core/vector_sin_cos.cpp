#include "game/core/vector_sin_cos.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/core/fma_clones.h"

namespace game {

// The Taylor coefficients ±1/k!: after the reduction |r| ≤ π, where the series truncated after
// r²³ and r²² is off by less than 2e-12, far below single-precision rounding.
GUEST_CONST(VectorSinCosConstantsData, VectorSinCosConstants, guest::kDataSegment,
            VectorSinCosConstantsData{
                0.159154943091895f,  // 1 / 2π
                6.28318530717959f,   // 2π
                {-1.66666666666667e-01f, 8.33333333333333e-03f, -1.98412698412698e-04f,
                 2.75573192239859e-06f, -2.50521083854417e-08f, 1.60590438368216e-10f,
                 -7.64716373181982e-13f, 2.81145725434552e-15f, -8.22063524662433e-18f,
                 1.95729410633913e-20f, -3.86817017063068e-23f},
                {-5.0e-01f, 4.16666666666667e-02f, -1.38888888888889e-03f, 2.48015873015873e-05f,
                 -2.75573192239859e-07f, 2.08767569878681e-09f, -1.14707455977297e-11f,
                 4.77947733238739e-14f, -1.56192069685862e-16f, 4.11031762331217e-19f,
                 -8.89679139245057e-22f},
            });

namespace maths {

QUORLAN_FMA_CLONES void SinCos4(const Float4& angles, Float4& sines, Float4& cosines) {
  const VectorSinCosConstantsData& k = VectorSinCosConstants.value();
  // Unrotated nodes ask for four +0.0 angles every draw. With finite constants a lane of +0.0
  // reduces to r = +0.0 (a signed zero plus +0.0 is +0.0), so every series term vanishes and the
  // lane gives exactly sine +0.0 and cosine 1.0: the same bits, without the series.
  if (std::bit_cast<u32>(angles[0]) == 0 && std::bit_cast<u32>(angles[1]) == 0 && std::bit_cast<u32>(angles[2]) == 0 &&
      std::bit_cast<u32>(angles[3]) == 0) {
    static_assert(sizeof(VectorSinCosConstantsData) == 24 * 4);
    const u8* words = reinterpret_cast<const u8*>(&k);
    // A word's exponent bits XOR all ones is 0 only for an infinity or a NaN (a min reduction,
    // which vectorises).
    u32 least = 0xFFFF'FFFFu;
    for (u32 i = 0; i < 24; ++i) {
      u32 word;
      std::memcpy(&word, words + 4 * i, 4);
      least = std::min(least, (__builtin_bswap32(word) & 0x7F80'0000u) ^ 0x7F80'0000u);
    }
    if (least != 0) {
      for (int lane = 0; lane < 4; ++lane) {
        sines[lane] = 0.0f;
        cosines[lane] = 1.0f;
      }
      return;
    }
  }
  const float inverse_turn = k.inverseTurn;
  const float turn = k.turn;
  float sine[11];
  float cosine[11];
  for (int i = 0; i < 11; ++i) {
    sine[i] = k.sine[i];
    cosine[i] = k.cosine[i];
  }
  for (int lane = 0; lane < 4; ++lane) {
    const float x = angles[lane];
    const float turns = std::nearbyint(x * inverse_turn);  // ties to even in the default mode
    const float r = std::fma(-turns, turn, x);
    const float r2 = r * r;
    float s = sine[10];
    float c = cosine[10];
    for (int i = 9; i >= 0; --i) {
      s = std::fma(s, r2, sine[i]);
      c = std::fma(c, r2, cosine[i]);
    }
    sines[lane] = std::fma(s, r2 * r, r);
    cosines[lane] = std::fma(c, r2, 1.0f);
  }
}

}  // namespace maths

void VectorSinCos(u32 sines, u32 cosines, zix::PPCVRegister angles) {
  const maths::Float4 in{angles.floats[0], angles.floats[1], angles.floats[2], angles.floats[3]};
  maths::Float4 s;
  maths::Float4 c;
  maths::SinCos4(in, s, c);
  maths::StoreFloat4(sines, s);
  maths::StoreFloat4(cosines, c);
}

}  // namespace game
