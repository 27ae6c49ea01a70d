// Clearing console memory that an allocator hands out.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

// Sets [address, address + size) to zeros. Whole host pages inside the range are given back to the
// host instead of being written, so clearing a large block neither takes time nor commits memory.
// The range must be usable console memory (IsAccessibleRange) that nothing else is using.
void ZeroFill(u32 address, u64 size);

}  // namespace zix::kernel
