// Words of console memory that one thread writes while others read them without a lock, where a
// stale value only shifts a decision by one frame (timing stamps, the frame step, flags): they are
// read and written whole, relaxed, so no reader ever sees half a value.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "runtime/memory/be.h"

namespace game {

namespace relaxed_detail {
template <typename T>
using Raw = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <typename T>
std::atomic_ref<Raw<T>> Ref(const be<T>& field) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  return std::atomic_ref<Raw<T>>(*reinterpret_cast<Raw<T>*>(const_cast<be<T>*>(&field)));
}

template <typename R>
R Swap(R raw) {
  if constexpr (sizeof(R) == 8) {
    return __builtin_bswap64(raw);
  } else {
    return __builtin_bswap32(raw);
  }
}
}  // namespace relaxed_detail

template <typename T>
T RelaxedLoad(const be<T>& field) {
  const auto raw = relaxed_detail::Ref(field).load(std::memory_order_relaxed);
  return std::bit_cast<T>(relaxed_detail::Swap(raw));
}

template <typename T, typename V>
void RelaxedStore(be<T>& field, V value) {
  const auto raw = std::bit_cast<relaxed_detail::Raw<T>>(static_cast<T>(value));
  relaxed_detail::Ref(field).store(relaxed_detail::Swap(raw), std::memory_order_relaxed);
}

// A word that hands data from one thread to another (a "ready" flag): the writer publishes it with
// release order after what it guards, the reader reads it with acquire order before using that.
inline u32 AcquireLoad(const be<u32>& field) {
  return relaxed_detail::Swap(relaxed_detail::Ref(field).load(std::memory_order_acquire));
}
inline void ReleaseStore(be<u32>& field, u32 value) {
  relaxed_detail::Ref(field).store(relaxed_detail::Swap(value), std::memory_order_release);
}

}  // namespace game
