// The kernel's virtual allocations: regions of the range [guest::map::kVirtualBase,
// guest::map::kVirtualEnd), reserved and committed at once. A fresh region reads as zeros.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

// Allocation and free types.
inline constexpr u32 kMemCommit = 0x1000;
inline constexpr u32 kMemReserve = 0x2000;
inline constexpr u32 kMemDecommit = 0x4000;
inline constexpr u32 kMemRelease = 0x8000;
inline constexpr u32 kMemLargePages = 0x2000'0000;  // 64 KiB pages instead of 4 KiB

// Statuses of these calls besides the kernel's common ones (status.h).
inline constexpr u32 kStatusNoMemory = 0xC000'0017;
inline constexpr u32 kStatusConflictingAddresses = 0xC000'0018;
inline constexpr u32 kStatusFreeVmNotAtBase = 0xC000'009F;
inline constexpr u32 kStatusMemoryNotAllocated = 0xC000'00A0;

// `base_address` and `region_size` are console addresses of big-endian words, read on entry and
// written with the region's page-rounded base and size on success.
//  - base 0: reserves (and commits) a new region of the size rounded up to pages, 64 KiB aligned;
//  - a base with kMemReserve: reserves exactly the pages covering [base, base + size), or
//    kStatusConflictingAddresses when any of them is taken;
//  - a base with kMemCommit only: the pages must lie in one reserved region (they are usable
//    already and keep their contents), else kStatusMemoryNotAllocated.
// `protect` and `debug_memory` are not examined: every region is readable and writable.
u32 NtAllocateVirtualMemory(u32 base_address, u32 region_size, u32 allocation_type, u32 protect, u32 debug_memory);

//  - kMemRelease: frees the region that starts at *base_address (*region_size 0 or the region's size);
//  - kMemDecommit: clears the pages covering [base, base + size) of one region (size 0: to the
//    region's end); they read as zeros until written again.
u32 NtFreeVirtualMemory(u32 base_address, u32 region_size, u32 free_type, u32 debug_memory);

}  // namespace zix::kernel
