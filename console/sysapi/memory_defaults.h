// The platform's own allocator behind the console libraries' allocation hooks: what the libraries
// get when the title supplies no hooks, and what the title's hooks forward to before they are set
// up. Requests carry a 32-bit attribute word:
//   bits 16-23 allocator id, 24-27 alignment code, 28-29 protection code, 30 zero-initialise,
//   31 physical (device-visible) memory.
// Heap requests come from the kernel's virtual allocations, physical ones from XPhysicalAllocEx.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kXMemPhysicalBit = 0x8000'0000;
inline constexpr u32 kXMemZeroBit = 0x4000'0000;

inline constexpr u32 XMemAllocatorId(u32 attributes) { return (attributes >> 16) & 0xFF; }
inline constexpr u32 XMemAlignmentCode(u32 attributes) { return (attributes >> 24) & 0xF; }
inline constexpr u32 XMemProtectionCode(u32 attributes) { return (attributes >> 28) & 0x3; }

// Heap alignment by code: 0 → 16, 1 → 4, 2 → 8, others → 16 bytes.
u32 XMemHeapAlignment(u32 attributes);
// Physical alignment by code: 2..15 → 1 << code, 0 and 1 → 4096 bytes.
u32 XMemPhysicalAlignmentOf(u32 attributes);
// The platform's page-protection argument for a protection code (0-3).
u32 XMemProtectForCode(u32 code);

// 0 when nothing fits or `size` is 0. Bit 30 clears the block.
u32 XMemAllocDefault(u32 size, u32 attributes);
// 0 does nothing. A block the defaults did not hand out is logged and left alone.
void XMemFreeDefault(u32 address, u32 attributes);
// The requested size of a heap block, the platform size of a physical one; 0 for 0.
u32 XMemSizeDefault(u32 address, u32 attributes);

// What the console libraries call: the title's XMemAlloc, XMemFree and XMemSize when it has them
// (the title's hooks took the defaults' place when the program was linked), else the defaults.
u32 LibraryAlloc(u32 size, u32 attributes);
void LibraryFree(u32 address, u32 attributes);
u32 LibrarySize(u32 address, u32 attributes);

// Fills `size` bytes at `dest` with the low byte of `value` (the libraries' vector fill).
void XMemSet(u32 dest, u32 value, u32 size);

// A block of `size` bytes from the kernel's virtual allocations, 16-byte aligned, zero-filled;
// 0 when none is left. The C runtime's heap uses these too.
u32 AllocateVirtualBlock(u32 size);
// False (and a log line) for an address AllocateVirtualBlock did not give.
bool FreeVirtualBlock(u32 address);
// The size asked for when the block was made; 0 for an address that is not such a block.
u32 VirtualBlockSize(u32 address);

}  // namespace console::sysapi
