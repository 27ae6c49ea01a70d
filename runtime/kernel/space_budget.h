// The room left on a storage device (for a test's small or full device, less than the host folder
// behind it has): writes that make files longer take their growth from it and fail as on a full
// disk once it is spent. It also remembers whether a write on the device failed, so that what was
// written there is not taken for whole.
#pragma once

#include <atomic>

#include "runtime/base/types.h"

namespace zix::kernel {

class SpaceBudget {
 public:
  explicit SpaceBudget(u64 bytes) : remaining_(bytes) {}

  // Takes up to `bytes` from what is left; the amount taken.
  u64 Take(u64 bytes) {
    u64 left = remaining_.load(std::memory_order_relaxed);
    for (;;) {
      const u64 taken = bytes < left ? bytes : left;
      if (remaining_.compare_exchange_weak(left, left - taken, std::memory_order_relaxed)) return taken;
    }
  }
  u64 remaining() const { return remaining_.load(std::memory_order_relaxed); }

  // A write on the device failed (it ran out of room or the host refused it): what was written there
  // since is not whole.
  void MarkWriteFailed() { write_failed_.store(true, std::memory_order_relaxed); }
  bool write_failed() const { return write_failed_.load(std::memory_order_relaxed); }

 private:
  std::atomic<u64> remaining_;
  std::atomic<bool> write_failed_{false};
};

}  // namespace zix::kernel
