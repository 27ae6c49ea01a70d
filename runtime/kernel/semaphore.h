// Semaphore objects: a count between 0 and a maximum; each satisfied wait takes one.
#pragma once

#include <string>

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_object.h"

namespace zix::kernel {

class Semaphore final : public WaitableObject {
 public:
  // The caller has checked 0 <= initial <= maximum and maximum > 0 (see IsValidSemaphore).
  Semaphore(s32 initial, s32 maximum, std::string name);

  static bool IsValidSemaphore(s32 initial, s32 maximum) { return maximum > 0 && initial >= 0 && initial <= maximum; }

  // Adds `count` (> 0). kStatusSemaphoreLimitExceeded, changing nothing, when the count would pass
  // the maximum; kStatusInvalidParameter for a count below 1. The count before the release goes
  // to `previous` on success.
  u32 Release(s32 count, s32* previous);

  s32 count() const;
  s32 maximum() const { return maximum_; }

  bool IsSignaledLocked() const override { return count_ > 0; }
  void ConsumeLocked() override { --count_; }

 private:
  const s32 maximum_;
  s32 count_;  // under the dispatcher lock
};

}  // namespace zix::kernel
