#include "runtime/kernel/critical_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>

#include "runtime/base/stop.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::kernel {

namespace detail {
constinit thread_local RememberedThreadId t_self;
}  // namespace detail

namespace {

using detail::Atomic;
using detail::LoadRelaxed;
using detail::Self;
using detail::StoreRelaxed;
using detail::TryAcquire;
constexpr u32 kFree = detail::kRawFree;
constexpr u32 kHeldContended = detail::kRawHeldContended;

// A sleeper wakes this often to see whether threads are being shut down: the holder it waits for
// may have been ended without leaving.
constexpr timespec kShutdownPoll{0, 50'000'000};

void FutexWait(be<u32>& field, u32 raw_expected) {
  syscall(SYS_futex, reinterpret_cast<u32*>(&field), FUTEX_WAIT_PRIVATE, raw_expected, &kShutdownPoll, nullptr, 0);
}

void FutexWake(be<u32>& field, int count) {
  syscall(SYS_futex, reinterpret_cast<u32*>(&field), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

inline void CpuRelax() { __builtin_ia32_pause(); }

using detail::IsUsableAddress;

[[gnu::cold, gnu::noinline]] void LogUnusableAddress(u32 cs, const char* operation) {
  KernelLog().error("{}: {:08X} is not a critical section address", operation, cs);
}

// The section at `cs`, or null (with the reason logged) when the address cannot hold one.
inline CriticalSection* Section(u32 cs, const char* operation) {
  if (IsUsableAddress(cs)) [[likely]] return guest::View<CriticalSection>(cs);
  LogUnusableAddress(cs, operation);
  return nullptr;
}

u32 Owner(CriticalSection& section) { return LoadRelaxed(section.owner_thread_id); }
void SetOwner(CriticalSection& section, u32 thread_id) { StoreRelaxed(section.owner_thread_id, thread_id); }

}  // namespace

namespace detail {

u32 FindSelf(u64 generation) {
  const u32 id = CurrentThreadId();
  t_self = RememberedThreadId{id, generation};
  return id;
}

// Takes the lock word: spins for the section's spin count, then sleeps until it is handed over.
void Acquire(CriticalSection& section) {
  std::atomic_ref<u32> state = Atomic(section.lock_state);
  for (u32 spins = LoadRelaxed(section.spin_count); spins != 0; --spins) {
    if (state.load(std::memory_order_relaxed) == kFree && TryAcquire(section)) return;
    CpuRelax();
  }
  if (TryAcquire(section)) return;
  // Mark the word contended before sleeping, so the leaving holder knows to wake someone. Whoever
  // takes it this way keeps it marked contended: one spare wake-up instead of a lost one.
  while (state.exchange(kHeldContended, std::memory_order_acquire) != kFree) {
    FutexWait(section.lock_state, kHeldContended);
    if (ShutdownRequested() && !CurrentKernelThread().adopted()) ExitCurrentThread(kShutdownExitCode);
  }
}

void WakeOne(CriticalSection& section) { FutexWake(section.lock_state, 1); }

void LogForeignLeave(u32 cs, u32 owner, u32 self) {
  KernelLog().error("RtlLeaveCriticalSection: section {:08X} is held by thread {:X}, not by the caller {:X}", cs,
                    owner, self);
}

}  // namespace detail

u32 RtlInitializeCriticalSectionAndSpinCount(u32 cs, u32 spin_count) {
  CriticalSection* section = Section(cs, "RtlInitializeCriticalSectionAndSpinCount");
  if (section == nullptr) return kStatusInvalidParameter;
  SetOwner(*section, 0);
  section->recursion_count = 0;
  StoreRelaxed(section->spin_count, spin_count);
  // Threads asleep on a section being re-initialised must not sleep for ever: wake them all.
  if (Atomic(section->lock_state).exchange(kFree, std::memory_order_acq_rel) == kHeldContended) {
    FutexWake(section->lock_state, INT_MAX);
  }
  return kStatusSuccess;
}

void RtlInitializeCriticalSection(u32 cs) { RtlInitializeCriticalSectionAndSpinCount(cs, 0); }

void RtlEnterCriticalSection(u32 cs) {
  CriticalSection* section = Section(cs, "RtlEnterCriticalSection");
  // The caller would go on as if it held the lock: that cannot be allowed to happen.
  if (section == nullptr) StopTitle("entered a critical section at an unusable address");
  detail::Enter(*section, Self());
}

void detail::StopAtUnusableSection(u32 cs) {
  LogUnusableAddress(cs, "RtlEnterCriticalSection");
  StopTitle("entered a critical section at an unusable address");
}

u32 RtlTryEnterCriticalSection(u32 cs) {
  CriticalSection* section = Section(cs, "RtlTryEnterCriticalSection");
  if (section == nullptr) return 0;
  const u32 self = Self();
  if (Owner(*section) == self) {
    section->recursion_count = section->recursion_count + 1;
    return 1;
  }
  if (!TryAcquire(*section)) return 0;
  SetOwner(*section, self);
  section->recursion_count = 1;
  return 1;
}

void RtlLeaveCriticalSection(u32 cs) {
  CriticalSection* section = Section(cs, "RtlLeaveCriticalSection");
  if (section == nullptr) return;
  detail::Leave(*section, cs, Self());
}

}  // namespace zix::kernel
