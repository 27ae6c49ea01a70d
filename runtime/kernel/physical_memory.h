// Physical memory: 512 MiB seen through one view of the console address space
// (guest::map::kPhysicalViewBase); the physical address of a console address is its low 29 bits.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/memory_map.h"

namespace zix::kernel {

// Protection bits that choose the page size of a physical allocation: 64 KiB pages, 16 MiB pages;
// without either, 4 KiB pages. Sizes are rounded up to whole pages and blocks start on a page.
inline constexpr u32 kProtectLargePages = 0x2000'0000;
inline constexpr u32 kProtect16MbPages = 0x8000'0000;

inline constexpr u32 PhysicalAddressOf(u32 address) { return address & guest::map::kPhysicalMask; }

// A zeroed block of `size` bytes, rounded up to the page size that `protect` selects, lying
// entirely inside the physical range [low, high) and aligned to `alignment` (a power of two; 0 or
// less than a page means a page). Gives its console address in the physical view, or 0 when the
// request is malformed or no such block is free. `high` past the end of physical memory means its end.
u32 AllocatePhysical(u32 size, u32 low, u32 high, u32 alignment, u32 protect);

// Frees a block given by AllocatePhysical. False (and nothing changes) for any other address.
bool FreePhysical(u32 address);

// The rounded size of the block at `address`, or 0 when no block starts there.
u32 PhysicalAllocationSize(u32 address);

}  // namespace zix::kernel
