// The C runtime's block routines over console memory: addresses and results are console addresses.
// They check that every range they touch lies inside the console space; a range that does not is
// logged and left alone (the routine then returns as if it had done nothing).
//
// The names are the C runtime's, so they clash with the host's: always call them qualified,
// console::crt::memcpy(dest, src, size).
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// Copies `size` bytes; returns `dest`. Overlapping ranges are copied as memmove does, which the
// console's memcpy left undefined.
u32 memcpy(u32 dest, u32 src, u32 size);
u32 memmove(u32 dest, u32 src, u32 size);
// Fills `size` bytes with the low byte of `value`; returns `dest`.
u32 memset(u32 dest, s32 value, u32 size);
// Compares bytes as unsigned values: -1, 0 or 1.
s32 memcmp(u32 a, u32 b, u32 size);

}  // namespace console::crt
