#include "runtime/memory/range_allocator.h"

#include <algorithm>

namespace guest {

namespace {
constexpr u64 AlignUp(u64 value, u64 alignment) { return (value + alignment - 1) & ~(alignment - 1); }
}  // namespace

RangeAllocator::RangeAllocator(u32 base, u32 end) : base_(base), end_(end) { Reset(); }

void RangeAllocator::Reset() {
  std::lock_guard lock(mutex_);
  free_.clear();
  used_.clear();
  if (end_ > base_) free_[base_] = static_cast<u64>(end_) - base_;
}

u32 RangeAllocator::Allocate(u32 size, u32 alignment, u32 low, u32 high) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return 0;
  const u64 rounded = AlignUp(size, 16);
  const u64 align = std::max<u64>(alignment, 16);
  const u64 lo = std::max<u64>(low, base_);
  const u64 hi = std::min<u64>(static_cast<u64>(high) + (high == 0xFFFFFFFF ? 1 : 0), end_);
  std::lock_guard lock(mutex_);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    const u64 start = it->first;
    const u64 stop = start + it->second;
    const u64 candidate = AlignUp(std::max(start, lo), align);
    if (candidate + rounded > std::min(stop, hi)) continue;
    free_.erase(it);
    if (candidate > start) free_[start] = candidate - start;
    if (candidate + rounded < stop) free_[candidate + rounded] = stop - (candidate + rounded);
    used_[static_cast<u32>(candidate)] = rounded;
    return static_cast<u32>(candidate);
  }
  return 0;
}

bool RangeAllocator::Free(u32 address) {
  std::lock_guard lock(mutex_);
  auto it = used_.find(address);
  if (it == used_.end()) return false;
  const u64 size = it->second;
  used_.erase(it);
  InsertFree(address, size);
  return true;
}

u32 RangeAllocator::SizeOf(u32 address) const {
  std::lock_guard lock(mutex_);
  auto it = used_.find(address);
  return it == used_.end() ? 0 : static_cast<u32>(it->second);
}

u32 RangeAllocator::BlockContaining(u32 address, u32* size) const {
  std::lock_guard lock(mutex_);
  auto it = used_.upper_bound(address);
  if (it == used_.begin()) return 0;
  --it;
  if (static_cast<u64>(address) >= it->first + it->second) return 0;
  if (size != nullptr) *size = static_cast<u32>(it->second);
  return it->first;
}

void RangeAllocator::InsertFree(u64 start, u64 size) {
  auto next = free_.lower_bound(start);
  if (next != free_.end() && start + size == next->first) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += size;
      return;
    }
  }
  free_[start] = size;
}

}  // namespace guest
