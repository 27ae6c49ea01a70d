// Thread-local storage slots: kTlsSlotCount words per thread, in each thread's processor block.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

// A free slot index, or 0xFFFFFFFF when all are taken. Its value reads 0 on every thread.
u32 KeTlsAlloc();
// Frees a slot and clears its value on every thread. 1, or 0 for a slot that is not allocated.
u32 KeTlsFree(u32 index);
// The calling thread's value of a slot; 0 for a slot that is not allocated.
u32 KeTlsGetValue(u32 index);
// Sets the calling thread's value of a slot. 1, or 0 for a slot that is not allocated.
u32 KeTlsSetValue(u32 index, u32 value);

}  // namespace zix::kernel
