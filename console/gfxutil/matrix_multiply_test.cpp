#include "console/gfxutil/matrix_multiply.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using Matrix = std::array<float, 16>;
using MatrixMultiplyTest = testing_support::ConsoleMemoryTest;

constexpr u32 kM = 0x0010'0000;
constexpr u32 kT = 0x0010'0100;
constexpr u32 kTemp = 0x0010'0200;

void Put(u32 address, const Matrix& m) {
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(address + 4 * i, m[i]);
}

Matrix Get(u32 address) {
  Matrix m;
  for (u32 i = 0; i < 16; ++i) m[i] = guest::LoadF32(address + 4 * i);
  return m;
}

// A rotation-like matrix with a translation row, and a second with awkward fractions.
const Matrix kA = {0.8f, 0.6f, 0.0f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 10.0f, -2.0f, 3.5f, 1.0f};
const Matrix kB = {1.1f, 0.3f,  -0.7f, 0.01f, 0.2f, 2.0f,  0.9f,  0.0f,
                   -1.3f, 0.4f, 0.5f,  0.0f,  7.0f, -3.0f, 0.25f, 1.0f};

TEST_F(MatrixMultiplyTest, ProductOfRowMajorMatrices) {
  Put(kM, kA);
  Put(kT, kB);
  EXPECT_EQ(console::gfxutil::MatrixMultiply(kTemp, kM, kT), kTemp);
  const Matrix product = Get(kTemp);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float expected = kA[row * 4] * kB[column];
      for (int k = 1; k < 4; ++k) expected += kA[row * 4 + k] * kB[k * 4 + column];
      EXPECT_EQ(product[row * 4 + column], expected) << row << "," << column;
    }
  }
  // Row vectors: the translation row of a carries through b.
  EXPECT_FLOAT_EQ(product[12], 10.0f * 1.1f - 2.0f * 0.2f + 3.5f * -1.3f + 7.0f);
}

TEST_F(MatrixMultiplyTest, OutputMayBeEitherOperand) {
  Put(kM, kA);
  Put(kT, kB);
  console::gfxutil::MatrixMultiply(kTemp, kT, kM);
  const Matrix expected_right = Get(kTemp);
  EXPECT_EQ(console::gfxutil::MatrixMultiply(kM, kT, kM), kM);
  EXPECT_EQ(Get(kM), expected_right) << "MatrixMultiply(m, t, m) equals the product into a temporary";

  Put(kM, kA);
  console::gfxutil::MatrixMultiply(kTemp, kM, kT);
  const Matrix expected_left = Get(kTemp);
  console::gfxutil::MatrixMultiply(kM, kM, kT);
  EXPECT_EQ(Get(kM), expected_left);

  Put(kM, kA);
  console::gfxutil::MatrixMultiply(kTemp, kM, kM);
  const Matrix expected_square = Get(kTemp);
  console::gfxutil::MatrixMultiply(kM, kM, kM);
  EXPECT_EQ(Get(kM), expected_square);
}

TEST_F(MatrixMultiplyTest, NeedsNoAlignment) {
  Put(kM + 2, kA);
  Put(kT + 1, kB);
  console::gfxutil::MatrixMultiply(kTemp + 3, kM + 2, kT + 1);
  Put(kM, kA);
  Put(kT, kB);
  console::gfxutil::MatrixMultiply(kTemp + 0x80, kM, kT);
  EXPECT_EQ(Get(kTemp + 3), Get(kTemp + 0x80));
}

}  // namespace
