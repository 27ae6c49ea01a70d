#include "runtime/kernel/semaphore.h"

#include <mutex>

#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/status.h"

namespace zix::kernel {

Semaphore::Semaphore(s32 initial, s32 maximum, std::string name)
    : WaitableObject(Type::kSemaphore, std::move(name)), maximum_(maximum), count_(initial) {}

u32 Semaphore::Release(s32 count, s32* previous) {
  if (count < 1) return kStatusInvalidParameter;
  std::lock_guard lock(DispatcherLock());
  if (count > maximum_ - count_) return kStatusSemaphoreLimitExceeded;
  if (previous != nullptr) *previous = count_;
  count_ += count;
  SignalLocked();
  return kStatusSuccess;
}

s32 Semaphore::count() const {
  std::lock_guard lock(DispatcherLock());
  return count_;
}

}  // namespace zix::kernel
