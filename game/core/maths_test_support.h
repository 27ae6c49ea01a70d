// Helpers for the maths tests: operands in console memory and comparisons with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace game::maths_test {

// Console memory that no service hands out in the tests; operands are placed from here on.
inline constexpr u32 kScratch = 0x10000000;

inline void PutFloats(u32 address, std::initializer_list<float> values) {
  for (float v : values) {
    guest::StoreF32(address, v);
    address += 4;
  }
}

inline std::vector<float> GetFloats(u32 address, size_t count) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = guest::LoadF32(address + 4 * static_cast<u32>(i));
  return out;
}

// The matrix whose element [r][c] is `rows[r][c]`.
inline void PutMatrix(u32 address, const std::array<std::array<float, 4>, 4>& rows) {
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) guest::StoreF32(address + 16 * r + 4 * c, rows[r][c]);
  }
}

inline constexpr float kTolerance = 1e-4f;

// Each float from `address` on is within `tolerance` of the expected one.
inline void ExpectFloatsNear(u32 address, std::initializer_list<float> expected, float tolerance = kTolerance) {
  const std::vector<float> actual = GetFloats(address, expected.size());
  size_t i = 0;
  for (float e : expected) {
    EXPECT_NEAR(actual[i], e, tolerance) << "float " << i << " at 0x" << std::hex << address;
    ++i;
  }
}

// Two console matrices agree element by element.
inline void ExpectMatricesNear(u32 a, u32 b, float tolerance = kTolerance) {
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_NEAR(guest::LoadF32(a + 4 * i), guest::LoadF32(b + 4 * i), tolerance) << "element [" << i / 4 << "][" << i % 4 << "]";
  }
}

}  // namespace game::maths_test
