// The console C runtime's malloc and free, over the kernel's virtual allocations.
//
// The names are the C runtime's, so they clash with the host's: always call them qualified.
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// A zero-filled block of `size` bytes, 16-byte aligned; 0 for size 0 or when memory is exhausted.
u32 malloc(u32 size);
// 0 does nothing; an address malloc did not give is logged and left alone.
void free(u32 address);

}  // namespace console::crt
