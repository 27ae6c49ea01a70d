// The C runtime's random sequence: a linear congruential generator with one seed per thread (each
// thread starts with seed 1, as the console's per-thread runtime data did).
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// Next value 0..32767 of the calling thread's sequence: seed = seed * 214013 + 2531011,
// result = (seed >> 16) & 0x7FFF.
s32 rand();
// Restarts the calling thread's sequence from `seed`.
void srand(u32 seed);

}  // namespace console::crt
