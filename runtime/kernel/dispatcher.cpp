#include "runtime/kernel/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "runtime/kernel/apc.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"

namespace zix::kernel {

std::mutex& DispatcherLock() {
  // Never destroyed: adopted threads end (and signal) during process exit.
  static auto* lock = new std::mutex();
  return *lock;
}

void WaitableObject::SignalLocked() { Dispatcher::SignalLocked(*this); }

size_t WaitableObject::waiting_thread_count() const {
  std::lock_guard lock(DispatcherLock());
  return waiters_.size();
}

bool Dispatcher::TrySatisfyLocked(WaitBlock& wait) {
  if (wait.wait_all) {
    for (WaitableObject* object : wait.objects) {
      if (!object->IsSignaledLocked()) return false;
    }
    for (WaitableObject* object : wait.objects) object->ConsumeLocked();
    wait.index = 0;
  } else {
    auto it = std::find_if(wait.objects.begin(), wait.objects.end(),
                           [](WaitableObject* object) { return object->IsSignaledLocked(); });
    if (it == wait.objects.end()) return false;
    (*it)->ConsumeLocked();
    wait.index = static_cast<u32>(it - wait.objects.begin());
  }
  wait.satisfied = true;
  return true;
}

void Dispatcher::LinkLocked(WaitBlock& wait) {
  for (WaitableObject* object : wait.objects) object->waiters_.push_back(&wait);
}

void Dispatcher::UnlinkLocked(WaitBlock& wait) {
  for (WaitableObject* object : wait.objects) object->waiters_.remove(&wait);
}

void Dispatcher::SignalLocked(WaitableObject& object) {
  for (auto it = object.waiters_.begin(); it != object.waiters_.end() && object.IsSignaledLocked();) {
    WaitBlock* wait = *it++;
    if (!TrySatisfyLocked(*wait)) continue;
    // Unlinking may erase later nodes of this list too (an object named twice in a wait for
    // any): start again from the front, which now holds only waits still unsatisfied.
    UnlinkLocked(*wait);
    wait->thread->wake_locked().notify_all();
    it = object.waiters_.begin();
  }
}

namespace {

using Clock = std::chrono::steady_clock;

std::optional<Clock::time_point> DeadlineFor(u32 timeout_ms) {
  if (timeout_ms == kInfiniteTimeout) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(timeout_ms);
}

// Why a thread stopped, or did not begin, sleeping for its objects.
enum class Interrupted { kNo, kTimeout, kApc, kShutdown };

// Under the dispatcher lock: what ends a wait before it looks at its objects. During a shutdown a
// thread the kernel made ends; an alertable wait runs completions already queued.
Interrupted PendingLocked(KernelThread& self, bool alertable) {
  if (ShutdownRequested() && !self.adopted()) return Interrupted::kShutdown;
  if (alertable && !self.apcs_locked().empty()) return Interrupted::kApc;
  return Interrupted::kNo;
}

// Sleeps on the thread's wake-up until `done` holds, the deadline passes, or something is pending.
template <typename Done>
Interrupted SleepUntil(std::unique_lock<std::mutex>& lock, KernelThread& self, std::optional<Clock::time_point> deadline,
                       bool alertable, Done done) {
  while (!done()) {
    if (const Interrupted why = PendingLocked(self, alertable); why != Interrupted::kNo) return why;
    if (!deadline) {
      self.wake_locked().wait(lock);
    } else if (self.wake_locked().wait_until(lock, *deadline) == std::cv_status::timeout && !done()) {
      return Interrupted::kTimeout;
    }
  }
  return Interrupted::kNo;
}

// Leaves the dispatcher lock and ends an interrupted wait: the thread ends, completions run, or
// `timed_out` is the result.
u32 FinishInterrupted(std::unique_lock<std::mutex>& lock, KernelThread& self, Interrupted why, u32 timed_out) {
  lock.unlock();
  switch (why) {
    case Interrupted::kShutdown:
      ExitCurrentThread(kShutdownExitCode);
    case Interrupted::kApc:
      RunQueuedApcs(self);
      return kStatusUserApc;
    default:
      return timed_out;
  }
}

}  // namespace

u32 WaitForObjects(std::span<const std::shared_ptr<WaitableObject>> objects, bool wait_all, u32 timeout_ms,
                   bool alertable) {
  if (objects.empty() || objects.size() > kMaxWaitObjects) return kStatusInvalidParameter;
  KernelThread& self = CurrentKernelThread();
  WaitBlock wait;
  wait.thread = &self;
  wait.wait_all = wait_all;
  for (const auto& object : objects) {
    if (object == nullptr) return kStatusInvalidParameter;
    wait.objects.push_back(object.get());
  }
  if (wait_all) {
    // One object taken twice would be counted down twice.
    std::vector<WaitableObject*> sorted = wait.objects;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return kStatusInvalidParameter;
  }

  std::unique_lock lock(DispatcherLock());
  Interrupted why = PendingLocked(self, alertable);
  if (why == Interrupted::kNo) {
    if (Dispatcher::TrySatisfyLocked(wait)) return wait.index;
    if (timeout_ms == 0) return kStatusTimeout;
    Dispatcher::LinkLocked(wait);
    why = SleepUntil(lock, self, DeadlineFor(timeout_ms), alertable, [&] { return wait.satisfied; });
    if (why == Interrupted::kNo) return wait.index;
    Dispatcher::UnlinkLocked(wait);
  }
  return FinishInterrupted(lock, self, why, kStatusTimeout);
}

u32 DelayExecution(u32 timeout_ms, bool alertable) {
  KernelThread& self = CurrentKernelThread();
  std::unique_lock lock(DispatcherLock());
  Interrupted why = PendingLocked(self, alertable);
  if (why == Interrupted::kNo && timeout_ms == 0) {
    lock.unlock();
    std::this_thread::yield();
    return kStatusSuccess;
  }
  if (why == Interrupted::kNo) why = SleepUntil(lock, self, DeadlineFor(timeout_ms), alertable, [] { return false; });
  return FinishInterrupted(lock, self, why, kStatusSuccess);
}

}  // namespace zix::kernel
