#include "runtime/kernel/physical_memory.h"

#include <algorithm>

#include "runtime/kernel/zero_fill.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/range_allocator.h"

namespace zix::kernel {

namespace {

using guest::map::kPhysicalSize;
using guest::map::kPhysicalViewBase;
using guest::map::kPhysicalViewEnd;

guest::RangeAllocator& PhysicalRanges() {
  static guest::RangeAllocator* ranges = [] {
    auto* created = new guest::RangeAllocator(kPhysicalViewBase, kPhysicalViewEnd);
    guest::AddResetHook([created] { created->Reset(); });
    return created;
  }();
  return *ranges;
}

u32 PageSize(u32 protect) {
  if (protect & kProtect16MbPages) return 16 * 1024 * 1024;
  if (protect & kProtectLargePages) return 64 * 1024;
  return 4 * 1024;
}

}  // namespace

u32 AllocatePhysical(u32 size, u32 low, u32 high, u32 alignment, u32 protect) {
  const u32 page = PageSize(protect);
  if (size == 0 || size > kPhysicalSize || (alignment & (alignment - 1)) != 0) {
    KernelLog().warn("Physical allocation refused: size {:#x}, alignment {:#x}", size, alignment);
    return 0;
  }
  const u32 rounded = static_cast<u32>((static_cast<u64>(size) + page - 1) & ~static_cast<u64>(page - 1));
  const u32 align = std::max(alignment, page);
  const u32 top = std::min(high, kPhysicalSize);
  if (low >= top || top - low < rounded) return 0;
  const u32 block = PhysicalRanges().Allocate(rounded, align, kPhysicalViewBase + low, kPhysicalViewBase + top);
  if (block != 0) ZeroFill(block, rounded);
  return block;
}

bool FreePhysical(u32 address) {
  if (PhysicalRanges().Free(address)) return true;
  KernelLog().warn("Physical free of {:08X}, which is not an allocated block", address);
  return false;
}

u32 PhysicalAllocationSize(u32 address) { return PhysicalRanges().SizeOf(address); }

}  // namespace zix::kernel
