// Console critical sections: recursive locks whose 28-byte structure lives in console memory at
// the address the game gives. Waiting threads spin up to the section's spin count, then sleep on
// the section's lock word (a futex), so an uncontended enter and leave never enter the host kernel.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace zix::kernel {

inline constexpr u32 kCriticalSectionSize = 28;

// The structure in console memory. Only the kernel reads or writes it.
struct CriticalSection {
  // 0 free, 1 held, 2 held and some thread may sleep on it. Changed only atomically.
  /*0x00*/ be<u32> lock_state;
  /*0x04*/ be<u32> spin_count;
  // Console thread id of the holder, 0 when free. Written by the holder, read by anyone.
  /*0x08*/ be<u32> owner_thread_id;
  // How many times the holder has entered; only the holder touches it.
  /*0x0C*/ be<s32> recursion_count;
  /*0x10*/ u8 pad_10[0x0C];
};
GUEST_SIZE(CriticalSection, kCriticalSectionSize);

// (Re)initialises the section at console address `cs` as free. A section nobody holds may be
// re-initialised; threads sleeping on it are woken and compete again.
void RtlInitializeCriticalSection(u32 cs);
// The same with a spin count. 0 on success, 0xC000000D when `cs` is not a usable address.
u32 RtlInitializeCriticalSectionAndSpinCount(u32 cs, u32 spin_count);

// Enters the section, waiting while another thread holds it; the holder may enter again.
void RtlEnterCriticalSection(u32 cs);
// Leaves once; the section is free when the holder has left as often as it entered. Leaving a
// section the caller does not hold is logged and changes nothing.
void RtlLeaveCriticalSection(u32 cs);
// 1 when entered (free, or already held by the caller), 0 when another thread holds it.
u32 RtlTryEnterCriticalSection(u32 cs);

}  // namespace zix::kernel
