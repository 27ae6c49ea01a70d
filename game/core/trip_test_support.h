// TripData blocks for the TRIP component's tests: little-endian, as the data pack stores them.
#pragma once

#include <array>
#include <vector>

#include "runtime/base/types.h"
#include "testing/byte_image.h"

namespace game::trip_testing {

struct TestArea {
  // World to area space, row by row; [0][3] and [1][3] are the x range of the quick reject.
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 6> triangle{0, 0, 10, 0, 0, 10};
  float halfSize = 20;
  u8 state = 0;
  u8 kind = 0;
  u8 idMiddle = 0;
  u8 group = 0;

  u32 Id() const { return (u32{kind} << 16) | (u32{idMiddle} << 8) | group; }
};

inline std::vector<u8> TripBlock(const std::vector<TestArea>& areas) {
  testing_support::ByteImage image;
  image.U32LE(0x5452'4950).U32LE(static_cast<u32>(areas.size()));
  for (const TestArea& a : areas) {
    for (float f : a.matrix) image.F32LE(f);
    for (float f : a.triangle) image.F32LE(f);
    image.F32LE(a.halfSize);
    image.U32LE((u32{a.state} << 24) | a.Id());
  }
  return image.Take();
}

// A rotation about z (cosine c, sine s) as a world-to-area matrix, with a translation.
inline std::array<float, 16> RotationZ(float c, float s, float tx = 0, float ty = 0, float tz = 0) {
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

}  // namespace game::trip_testing
