// Arrays of objects: one array block with the element count in the word right before the first
// element (the 4 bytes before 4-aligned elements, the last 4 of 16 before 16-aligned ones). A
// deleting destructor called on the first element with flag bit 1 destroys the whole array, last
// element first, and with bit 0 releases the block: owners delete arrays with flags 3.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kObjectArrayFlag = 2;

// The block for `count` elements; returns the first element (its constructor not run) or 0 when
// the heap has no room or the size does not fit 32 bits. `alignment` is 4 or 16.
u32 NewObjectArray(u32 count, u32 elementSize, u32 alignment);
u32 ObjectArrayCount(u32 first);
// Runs `destruct` on every element, last first; with bit 0 of `flags` releases the block.
void DeleteObjectArray(u32 first, u32 elementSize, u32 alignment, u32 flags, void (*destruct)(u32 element));

}  // namespace game
