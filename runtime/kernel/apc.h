// Completion routines (APCs) queued to a thread. They run, through the resolver, only inside that
// thread's alertable waits and sleeps, which then report kStatusUserApc (WAIT_IO_COMPLETION).
#pragma once

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_thread.h"

namespace zix::kernel {

// Queues routine(arg0, arg1, arg2) to `thread` and wakes it if it sleeps alertably. False (and
// nothing is queued) when the thread has ended or the routine address is 0.
bool QueueApc(KernelThread& thread, u32 routine, u32 arg0 = 0, u32 arg1 = 0, u32 arg2 = 0);

// Runs the completions queued to the calling thread `self`, oldest first, including any queued
// while they run. Returns how many ran. Called by alertable waits.
u32 RunQueuedApcs(KernelThread& self);

}  // namespace zix::kernel
