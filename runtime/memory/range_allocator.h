// First-fit allocator over a range of console addresses. It hands out addresses only; the
// memory behind them is console memory, which the caller uses. Thread-safe.
#pragma once

#include <map>
#include <mutex>

#include "runtime/base/types.h"

namespace guest {

class RangeAllocator {
 public:
  // Manages [base, end). base and end are 16-byte aligned.
  RangeAllocator(u32 base, u32 end);

  // A block of `size` bytes (rounded up to 16) aligned to `alignment` (a power of two, at least 16),
  // lying entirely inside [low, high) when those are given; 0 when none fits.
  u32 Allocate(u32 size, u32 alignment = 16, u32 low = 0, u32 high = 0xFFFFFFFF);

  // Frees a block returned by Allocate. False (and nothing changes) for any other address.
  bool Free(u32 address);

  // Size of the live block at `address` (as rounded), or 0.
  u32 SizeOf(u32 address) const;

  // Start of the live block that holds `address` (0 when none does); its size goes to `size`.
  u32 BlockContaining(u32 address, u32* size) const;

  // Forgets every block.
  void Reset();

  u32 base() const { return base_; }
  u32 end() const { return end_; }

 private:
  void InsertFree(u64 start, u64 size);

  const u32 base_;
  const u32 end_;
  mutable std::mutex mutex_;
  std::map<u64, u64> free_;  // start -> size, coalesced
  std::map<u32, u64> used_;  // start -> size
};

}  // namespace guest
