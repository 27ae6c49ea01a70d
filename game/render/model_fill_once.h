// The model code's name tables are filled on first use. The flag word lives in console memory (so
// a fresh memory image starts unfilled) and is read without the lock; a set bit is published only
// after its table is filled, under the lock, so a reader that sees the bit sees the whole table.
#pragma once

#include <atomic>
#include <mutex>

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game::model_detail {

inline std::mutex& FillMutex() {
  static std::mutex mutex;
  return mutex;
}

inline std::atomic_ref<u32> FlagRef(be<u32>& flag) { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&flag)); }

template <typename Fill>
void FillOnce(be<u32>& flag, u32 bit, Fill fill) {
  if ((__builtin_bswap32(FlagRef(flag).load(std::memory_order_acquire)) & bit) != 0) return;
  std::lock_guard lock(FillMutex());
  const u32 word = __builtin_bswap32(FlagRef(flag).load(std::memory_order_relaxed));
  if ((word & bit) != 0) return;
  fill();
  FlagRef(flag).store(__builtin_bswap32(word | bit), std::memory_order_release);
}

}  // namespace game::model_detail
