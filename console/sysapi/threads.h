// The console system API's thread calls, as the game calls them.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

// CreateThread flag: the thread waits for ResumeThread before it runs.
inline constexpr u32 kCreateSuspended = 4;

// The calling thread's console thread id: non-zero, unique, the same for the thread's whole life.
u32 GetCurrentThreadId();

// Makes a console thread running start_routine(parameter) through the resolver; its result is the
// thread's exit code. Stack size 0 takes the kernel's default. The thread id goes to console
// address thread_id_out when it is non-zero. The thread's handle, or 0 on failure.
u32 CreateThread(u32 security, u32 stack_size, u32 start_routine, u32 parameter, u32 flags, u32 thread_id_out);

// The previous suspend count (the thread runs when it reaches 0), or 0xFFFFFFFF for a bad handle.
u32 ResumeThread(u32 handle);

// 1, or 0 for a bad handle or a priority out of range.
u32 SetThreadPriority(u32 handle, s32 priority);

// Records the hardware thread (0..5) for the thread; returns the previous one, or 0xFFFFFFFF for
// a bad handle or processor.
u32 SetThreadProcessor(u32 handle, u32 processor);

// Ends the calling thread. Only for threads made by CreateThread.
[[noreturn]] void ExitThread(u32 exit_code);

void Sleep(u32 ms);
// An alertable sleep runs the completions queued to the thread and returns 0xC0
// (WAIT_IO_COMPLETION); otherwise it returns 0 when the time is up.
u32 SleepEx(u32 ms, u32 alertable);
// The same: the name under which the game's code calls its alertable sleep.
u32 SleepExResult(u32 ms, u32 alertable);

}  // namespace console::sysapi
