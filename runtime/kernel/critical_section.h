// Console critical sections: recursive locks whose 28-byte structure lives in console memory at
// the address the game gives. Waiting threads spin up to the section's spin count, then sleep on
// the section's lock word (a futex), so an uncontended enter and leave never enter the host kernel.
#pragma once

#include <atomic>

#include "runtime/base/types.h"
#include "runtime/kernel/console_range.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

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

// The fast paths of entering and leaving, inline for host code that holds a section for a scope
// (CriticalSectionScope below); the waiting, waking and logging stay out of line.
namespace detail {

// The lock word holds big-endian values like every field; compare and store their raw form.
inline constexpr u32 kRawFree = guest::ByteSwap<u32>(0);
inline constexpr u32 kRawHeld = guest::ByteSwap<u32>(1);
inline constexpr u32 kRawHeldContended = guest::ByteSwap<u32>(2);

inline bool IsUsableAddress(u32 cs) { return cs % 4 == 0 && IsAccessibleRange(cs, kCriticalSectionSize); }
// Logs the address and stops the title: a caller going on as if it held the lock cannot be allowed.
[[noreturn]] void StopAtUnusableSection(u32 cs);

inline std::atomic_ref<u32> Atomic(be<u32>& field) { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&field)); }

// Fields that threads not holding the section read (and re-initialisation writes) are accessed
// atomically, converted like any big-endian field.
inline u32 LoadRelaxed(be<u32>& field) { return guest::ByteSwap(Atomic(field).load(std::memory_order_relaxed)); }
inline void StoreRelaxed(be<u32>& field, u32 value) {
  Atomic(field).store(guest::ByteSwap(value), std::memory_order_relaxed);
}

// The calling thread's console id, remembered per host thread for the console-memory generation
// it was found in (a reset renews adopted threads and their ids). Every enter and leave asks, so
// the remembered id spares them the kernel thread look-up.
struct RememberedThreadId {
  u32 id = 0;
  u64 memory_generation = ~u64{0};
};
extern constinit thread_local RememberedThreadId t_self;
u32 FindSelf(u64 generation);

inline u32 Self() {
  const u64 generation = guest::MemoryGeneration();
  if (t_self.memory_generation == generation) [[likely]] return t_self.id;
  return FindSelf(generation);
}

inline bool TryAcquire(CriticalSection& section) {
  u32 expected = kRawFree;
  return Atomic(section.lock_state)
      .compare_exchange_strong(expected, kRawHeld, std::memory_order_acquire, std::memory_order_relaxed);
}

// Spins for the section's spin count, then sleeps until the lock word is handed over.
void Acquire(CriticalSection& section);
void WakeOne(CriticalSection& section);
void LogForeignLeave(u32 cs, u32 owner, u32 self);

inline void Enter(CriticalSection& section, u32 self) {
  if (LoadRelaxed(section.owner_thread_id) == self) {
    section.recursion_count = section.recursion_count + 1;
    return;
  }
  // Uncontended: one atomic operation.
  if (!TryAcquire(section)) [[unlikely]] Acquire(section);
  StoreRelaxed(section.owner_thread_id, self);
  section.recursion_count = 1;
}

inline void Leave(CriticalSection& section, u32 cs, u32 self) {
  const u32 owner = LoadRelaxed(section.owner_thread_id);
  if (owner != self || section.recursion_count <= 0) [[unlikely]] {
    LogForeignLeave(cs, owner, self);
    return;
  }
  const s32 remaining = section.recursion_count - 1;
  section.recursion_count = remaining;
  if (remaining > 0) return;
  StoreRelaxed(section.owner_thread_id, 0);
  if (Atomic(section.lock_state).exchange(kRawFree, std::memory_order_release) == kRawHeldContended) [[unlikely]] {
    WakeOne(section);
  }
}

}  // namespace detail

// Holds the section at `cs` for a scope, as RtlEnterCriticalSection and RtlLeaveCriticalSection
// would, with the address checked and the calling thread looked up once for both.
class CriticalSectionScope {
 public:
  explicit CriticalSectionScope(u32 cs) : cs_(cs) {
    if (!detail::IsUsableAddress(cs)) [[unlikely]] detail::StopAtUnusableSection(cs);
    section_ = guest::View<CriticalSection>(cs);
    self_ = detail::Self();
    detail::Enter(*section_, self_);
  }
  ~CriticalSectionScope() { detail::Leave(*section_, cs_, self_); }
  CriticalSectionScope(const CriticalSectionScope&) = delete;
  CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

 private:
  CriticalSection* section_;
  u32 cs_;
  u32 self_;
};

}  // namespace zix::kernel
