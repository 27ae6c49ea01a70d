// The graphics utility library's 4x4 matrix product.
#pragma once

#include "runtime/base/types.h"

namespace console::gfxutil {

// out = a x b for 4x4 matrices of big-endian floats in console memory, rows first, row vectors (the
// last row is the translation, so a row vector is transformed by a first, then by b). `out` may be
// `a` or `b`; no alignment is needed. Single precision, each element summed in k order with a
// separate multiply and add (no fused multiply-add). Returns `out`.
u32 MatrixMultiply(u32 out, u32 a, u32 b);

}  // namespace console::gfxutil
