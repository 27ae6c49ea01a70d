// The console C runtime's heap, for images whose description asks the runtime to make it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cvar/typed_flag.h"

// The heap's size in MiB, read by the shell when the image description asks for the heap.
ZIX_DECLARE_FLAG(u32, zixcrt_heap_size_mb);

namespace zix::kernel::crt {

// Reserves `megabytes` MiB of console memory for the heap. `memory` is the host address of
// console address 0 (the runtime's memory). False, after logging why, when no such range is
// left, the size is 0, or there is no memory.
bool InitHeap(u32 megabytes, u8* memory);

// The heap's console range, [base, base + size); 0 and 0 before InitHeap succeeded and after a
// reset of console memory.
u32 HeapBase();
u32 HeapSize();

}  // namespace zix::kernel::crt
