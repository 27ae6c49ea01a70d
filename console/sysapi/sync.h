// The console system API's events, semaphores, waits and handle closing, as the game calls them.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

// Wait results.
inline constexpr u32 kWaitObject0 = 0x00000000;  // + the index of the object that ended the wait
inline constexpr u32 kWaitAbandoned = 0x00000080;
inline constexpr u32 kWaitIoCompletion = 0x000000C0;
inline constexpr u32 kWaitTimeout = 0x00000102;
inline constexpr u32 kWaitFailed = 0xFFFFFFFF;
inline constexpr u32 kInfinite = 0xFFFFFFFF;

// `name` is a console text address (0 for none), kept as a label only. The handle, or 0.
u32 CreateEvent(u32 security, u32 manual_reset, u32 initial_state, u32 name);
// 1, or 0 for a handle that is not an event.
u32 SetEvent(u32 handle);
u32 ResetEvent(u32 handle);

// The handle, or 0 when the counts are not 0 <= initial <= maximum, maximum > 0.
u32 CreateSemaphore(u32 security, s32 initial, s32 maximum, u32 name);
// Adds `count`; 1, or 0 (nothing changed) for a bad handle, a count below 1 or a count that would
// pass the maximum. The count before the release goes to console address previous_out if non-zero.
u32 ReleaseSemaphore(u32 handle, s32 count, u32 previous_out);

// Timeout in milliseconds; kInfinite never times out, 0 only polls. WAIT_OBJECT_0, WAIT_TIMEOUT,
// WAIT_IO_COMPLETION (alertable waits that ran completions) or WAIT_FAILED (bad handle).
u32 WaitForSingleObject(u32 handle, u32 timeout_ms);
u32 WaitForSingleObjectEx(u32 handle, u32 timeout_ms, u32 alertable);
// `count` (1..64) big-endian handles at console address handles_address. Waits for any (the
// result is WAIT_OBJECT_0 + the index of the object) or, with wait_all, all of them.
u32 WaitForMultipleObjects(u32 count, u32 handles_address, u32 wait_all, u32 timeout_ms);
u32 WaitForMultipleObjectsEx(u32 count, u32 handles_address, u32 wait_all, u32 timeout_ms, u32 alertable);

// 1, or 0 for a handle that is not open. Closing a thread's handle does not stop the thread.
u32 CloseHandle(u32 handle);

}  // namespace console::sysapi
