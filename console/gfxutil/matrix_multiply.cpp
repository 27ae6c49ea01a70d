#include "console/gfxutil/matrix_multiply.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::gfxutil {

namespace {
constexpr u32 kMatrixBytes = 64;
}  // namespace

u32 MatrixMultiply(u32 out, u32 a, u32 b) {
  if (!guest::RangeFits(out, kMatrixBytes) || !guest::RangeFits(a, kMatrixBytes) ||
      !guest::RangeFits(b, kMatrixBytes)) {
    zix::Logger("gfxutil").error("MatrixMultiply: a matrix at {:08X}, {:08X} or {:08X} passes the end of console memory",
                                 out, a, b);
    return out;
  }
  // Both operands are read whole before anything is written, so out may alias either.
  f32 left[16];
  f32 right[16];
  for (u32 i = 0; i < 16; ++i) {
    left[i] = guest::LoadF32(a + 4 * i);
    right[i] = guest::LoadF32(b + 4 * i);
  }
  for (u32 row = 0; row < 4; ++row) {
    for (u32 column = 0; column < 4; ++column) {
      f32 sum = left[row * 4 + 0] * right[0 * 4 + column];
      sum += left[row * 4 + 1] * right[1 * 4 + column];
      sum += left[row * 4 + 2] * right[2 * 4 + column];
      sum += left[row * 4 + 3] * right[3 * 4 + column];
      guest::StoreF32(out + 4 * (row * 4 + column), sum);
    }
  }
  return out;
}

GUEST_FUNCTION_AUTO(console::gfxutil::MatrixMultiply);

}  // namespace console::gfxutil
