#include "runtime/kernel/virtual_memory.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/zero_fill.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "runtime/memory/range_allocator.h"

namespace zix::kernel {

namespace {

constexpr u64 kSmallPage = 0x1000;
constexpr u64 kLargePage = 0x10000;
// Regions start on this boundary, as on the console.
constexpr u32 kRegionAlignment = 0x10000;

guest::RangeAllocator& VirtualRanges() {
  static guest::RangeAllocator* ranges = [] {
    auto* created = new guest::RangeAllocator(guest::map::kVirtualBase, guest::map::kVirtualEnd);
    guest::AddResetHook([created] { created->Reset(); });
    return created;
  }();
  return *ranges;
}

constexpr u64 AlignDown(u64 value, u64 alignment) { return value & ~(alignment - 1); }
constexpr u64 AlignUp(u64 value, u64 alignment) { return AlignDown(value + alignment - 1, alignment); }

bool InVirtualRange(u64 start, u64 end) {
  return start >= guest::map::kVirtualBase && end <= guest::map::kVirtualEnd && start < end;
}

u32 Succeed(u32 base_address, u32 region_size, u64 start, u64 end) {
  guest::Store32(base_address, static_cast<u32>(start));
  guest::Store32(region_size, static_cast<u32>(end - start));
  return kStatusSuccess;
}

}  // namespace

u32 NtAllocateVirtualMemory(u32 base_address, u32 region_size, u32 allocation_type, u32 /*protect*/,
                            u32 /*debug_memory*/) {
  if (!IsAccessibleRange(base_address, 4) || !IsAccessibleRange(region_size, 4)) return kStatusInvalidParameter;
  if ((allocation_type & (kMemCommit | kMemReserve)) == 0) return kStatusInvalidParameter;
  const u64 page = (allocation_type & kMemLargePages) ? kLargePage : kSmallPage;
  const u64 base = guest::Load32(base_address);
  const u64 size = guest::Load32(region_size);
  if (size == 0) return kStatusInvalidParameter;
  guest::RangeAllocator& ranges = VirtualRanges();

  if (base == 0) {
    const u64 rounded = AlignUp(size, page);
    if (rounded > guest::map::kVirtualEnd - guest::map::kVirtualBase) return kStatusNoMemory;
    const u32 start = ranges.Allocate(static_cast<u32>(rounded), kRegionAlignment);
    if (start == 0) return kStatusNoMemory;
    ZeroFill(start, rounded);
    return Succeed(base_address, region_size, start, start + rounded);
  }

  const u64 start = AlignDown(base, (allocation_type & kMemReserve) ? kRegionAlignment : page);
  const u64 end = AlignUp(base + size, page);
  if (!InVirtualRange(start, end)) return kStatusInvalidParameter;

  if (allocation_type & kMemReserve) {
    const u32 got = ranges.Allocate(static_cast<u32>(end - start), kRegionAlignment, static_cast<u32>(start),
                                    static_cast<u32>(end));
    if (got == 0) return kStatusConflictingAddresses;
    ZeroFill(got, end - start);
    return Succeed(base_address, region_size, start, end);
  }

  u32 region_bytes = 0;
  const u32 region = ranges.BlockContaining(static_cast<u32>(start), &region_bytes);
  if (region == 0 || end > static_cast<u64>(region) + region_bytes) return kStatusMemoryNotAllocated;
  return Succeed(base_address, region_size, start, end);
}
GUEST_FUNCTION_AUTO(NtAllocateVirtualMemory);

u32 NtFreeVirtualMemory(u32 base_address, u32 region_size, u32 free_type, u32 /*debug_memory*/) {
  if (!IsAccessibleRange(base_address, 4) || !IsAccessibleRange(region_size, 4)) return kStatusInvalidParameter;
  if (free_type != kMemRelease && free_type != kMemDecommit) return kStatusInvalidParameter;
  const u32 base = guest::Load32(base_address);
  const u32 size = guest::Load32(region_size);
  guest::RangeAllocator& ranges = VirtualRanges();
  u32 region_bytes = 0;
  const u32 region = ranges.BlockContaining(base, &region_bytes);
  if (region == 0) return kStatusMemoryNotAllocated;
  const u64 region_end = static_cast<u64>(region) + region_bytes;

  if (free_type == kMemRelease) {
    if (base != region) return kStatusFreeVmNotAtBase;
    // Only whole regions are released; a part of one is not silently taken for all of it.
    if (size != 0 && size != region_bytes) return kStatusInvalidParameter;
    ranges.Free(region);
    return Succeed(base_address, region_size, region, region_end);
  }

  const u64 start = AlignDown(base, kSmallPage);
  const u64 end = size == 0 ? region_end : AlignUp(static_cast<u64>(base) + size, kSmallPage);
  if (end > region_end) return kStatusMemoryNotAllocated;
  ZeroFill(static_cast<u32>(start), end - start);
  return Succeed(base_address, region_size, start, end);
}
GUEST_FUNCTION_AUTO(NtFreeVirtualMemory);

}  // namespace zix::kernel
