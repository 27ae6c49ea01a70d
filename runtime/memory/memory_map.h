// The console address space as this runtime lays it out. Every fixed range lives here, so a reader
// can see the whole map in one place.
#pragma once

#include "runtime/base/types.h"

namespace guest::map {

// The whole 4 GiB space is reserved; console address a is host address Base() + a.
inline constexpr u64 kAddressSpaceSize = 0x1'0000'0000ull;

// Inaccessible, so that a null console pointer faults like it did on the console.
inline constexpr u32 kNullGuardEnd = 0x0001'0000;

// The kernel's virtual allocations (NtAllocateVirtualMemory).
inline constexpr u32 kVirtualBase = 0x0001'0000;
inline constexpr u32 kVirtualEnd = 0x6000'0000;

// Console thread stacks, one range per console or adopted host thread.
inline constexpr u32 kStackBase = 0x6000'0000;
inline constexpr u32 kStackEnd = 0x7F00'0000;

// The kernel's per-thread blocks (processor block, TLS slots, engine block), one per console or
// adopted host thread.
inline constexpr u32 kThreadBlockBase = 0x7F00'0000;
inline constexpr u32 kThreadBlockEnd = 0x8000'0000;

// The console executable's image; the game's image data lives at its console addresses here.
inline constexpr u32 kImageBase = 0x8200'0000;
inline constexpr u32 kImageSize = 0x0054'0000;
inline constexpr u32 kImageEnd = kImageBase + kImageSize;

// The project's own data segment, right after the image: image data that has no console address.
inline constexpr u32 kDataSegmentBase = kImageEnd;
inline constexpr u32 kDataSegmentEnd = 0x8300'0000;

// Function addresses handed out to functions registered without a console address, and to the
// traps standing in missing class-table slots. Nothing is stored here; they are names for the resolver.
inline constexpr u32 kAutoFunctionBase = 0x8F00'0000;
inline constexpr u32 kAutoFunctionEnd = 0x9000'0000;

// Physical memory: 512 MiB seen through one view; physical address = console address & 0x1FFFFFFF.
inline constexpr u32 kPhysicalSize = 0x2000'0000;
inline constexpr u32 kPhysicalMask = 0x1FFF'FFFF;
inline constexpr u32 kPhysicalViewBase = 0xA000'0000;
inline constexpr u32 kPhysicalViewEnd = kPhysicalViewBase + kPhysicalSize;

}  // namespace guest::map
