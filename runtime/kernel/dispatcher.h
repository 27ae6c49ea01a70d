// Waiting on kernel objects. One dispatcher lock guards every object's signal state and waiters
// and every thread's wake-up state (suspension, queued completions, end); it is held only for
// bookkeeping, never while game code runs. A signal satisfies waiting threads at once, in the
// order they began to wait, so each SetEvent of an auto-reset event releases exactly one waiter.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_object.h"

namespace zix::kernel {

class KernelThread;

inline constexpr u32 kInfiniteTimeout = 0xFFFFFFFF;
// The most objects one wait may name, as on the console.
inline constexpr u32 kMaxWaitObjects = 64;

std::mutex& DispatcherLock();

// One thread's wait, linked into the waiter list of every object it names while it sleeps.
struct WaitBlock {
  KernelThread* thread = nullptr;
  std::vector<WaitableObject*> objects;
  bool wait_all = false;
  bool satisfied = false;
  u32 index = 0;  // which object satisfied a wait for any
};

class Dispatcher {
 public:
  // Under the dispatcher lock: satisfies `wait` when it can be (taking the objects' signals) and
  // says whether it did.
  static bool TrySatisfyLocked(WaitBlock& wait);
  static void LinkLocked(WaitBlock& wait);
  static void UnlinkLocked(WaitBlock& wait);
  // Under the dispatcher lock: walks an object's waiters after it became signalled.
  static void SignalLocked(WaitableObject& object);
};

// Waits until one (`wait_all` false) or all of `objects` are signalled, `timeout_ms` passes
// (kInfiniteTimeout never; 0 only polls) or, when `alertable`, completions are queued to the
// calling thread, which then runs them. Returns the index of the object that satisfied the wait (0
// for a wait for all), kStatusTimeout or kStatusUserApc; kStatusInvalidParameter for an empty or
// over-long list, or an object named twice in a wait for all. During ShutdownThreads, a thread the
// kernel made ends here instead.
u32 WaitForObjects(std::span<const std::shared_ptr<WaitableObject>> objects, bool wait_all, u32 timeout_ms,
                   bool alertable);

// Sleeps `timeout_ms`. An alertable sleep ends early when completions are queued to the calling
// thread, runs them and returns kStatusUserApc; otherwise kStatusSuccess.
u32 DelayExecution(u32 timeout_ms, bool alertable);

}  // namespace zix::kernel
