// Whether console memory that a kernel call was given can be used at all.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace zix::kernel {

// [address, address + size) lies above the null guard and inside the 4 GiB space.
inline bool IsAccessibleRange(u32 address, u64 size) {
  return address >= guest::map::kNullGuardEnd && guest::RangeFits(address, size);
}

}  // namespace zix::kernel
