// Console thread ids: non-zero, unique for the run, one per console thread.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

// The calling thread's console thread id. A host thread that the kernel did not make (the UI
// thread, a test) gets one on first use; it keeps it for as long as its console context lives.
u32 CurrentThreadId();

// Hands out a fresh id, for a thread the kernel is about to make.
u32 AllocateThreadId();

}  // namespace zix::kernel
