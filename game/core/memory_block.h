// The game's own entry points for filling, clearing, copying and comparing blocks of console
// memory. Fill and copy go through the console C runtime.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Each returns `destination`.
u32 ZeroMemory(u32 destination, u32 count);
// Fills with the low byte of `value`.
u32 FillMemory(u32 destination, u32 value, u32 count);
u32 CopyMemory(u32 destination, u32 source, u32 count);
// Copies at most `destination_size` of the `count` bytes.
u32 CopyMemorySized(u32 destination, u32 destination_size, u32 source, u32 count);

// The difference a[i] - b[i] of the first unequal bytes (unsigned, -255 to 255), 0 when all
// `count` bytes are equal. No byte after the first difference is read.
s32 CompareMemory(u32 a, u32 b, u32 count);

}  // namespace game
