// The game's lock object: a console critical section with two bookkeeping flags beside it.
// Objects shared between threads embed one (or point at one); locking, unlocking and the release
// before the memory is freed go through the operations below so that every user does the same.
#pragma once

#include "runtime/base/types.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/memory/be.h"

namespace game {

// Every critical section the game creates spins this often before it sleeps.
inline constexpr u32 kCriticalSectionSpinCount = 1024;

// Room for one console critical section; only the kernel reads or writes its contents. Word
// aligned, as the kernel updates its lock word atomically.
struct alignas(4) CriticalSectionStorage {
  /*0x00*/ u8 bytes[zix::kernel::kCriticalSectionSize];
};
GUEST_SIZE(CriticalSectionStorage, 28);

struct Mutex {
  /*0x00*/ CriticalSectionStorage section;
  // 1 while some thread holds the mutex through Lock; not a nesting count.
  /*0x1C*/ be<u32> held;
  /*0x20*/ be<u32> initialised;

  // (Re)initialises the mutex at console address `mutex`. A new mutex is zeroed by its owner
  // first. A mutex locked once is left once before its section is made afresh.
  static void Init(u32 mutex);
  static void Lock(u32 mutex);
  static void Unlock(u32 mutex);
  // Before the mutex's memory is freed: leaves an outstanding lock once and clears the flags.
  static void Release(u32 mutex);
};
GUEST_OFFSET(Mutex, held, 0x1C);
GUEST_OFFSET(Mutex, initialised, 0x20);
GUEST_SIZE(Mutex, 36);

}  // namespace game
