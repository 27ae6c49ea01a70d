// The console system API's physical memory calls, as the game and the console libraries call them.
// Blocks are console addresses in the physical view; their physical address is address & 0x1FFFFFFF.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

// A zeroed block below the physical address `max_address` (0xFFFFFFFF: anywhere); 0 when none fits.
u32 XPhysicalAlloc(u32 size, u32 max_address, u32 alignment, u32 protect);

// A zeroed block inside the physical range [low_address, high_address) with the given alignment;
// 0 when it cannot fit. `protect` chooses the page size the size is rounded to (64 KiB with
// 0x20000000, 16 MiB with 0x80000000, else 4 KiB).
u32 XPhysicalAllocEx(u32 size, u32 low_address, u32 high_address, u32 alignment, u32 protect);

void XPhysicalFree(u32 address);

// The block's size as rounded by the allocation; 0 for an address that is not a block.
u32 XPhysicalSize(u32 address);

}  // namespace console::sysapi
