// Byte swapping for the console's big-endian data on the little-endian host.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "runtime/base/types.h"

namespace guest {

template <typename T>
constexpr T ByteSwap(T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(ByteSwap(static_cast<std::underlying_type_t<T>>(value)));
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    if constexpr (sizeof(T) == 2) bits = static_cast<U>(__builtin_bswap16(bits));
    if constexpr (sizeof(T) == 4) bits = static_cast<U>(__builtin_bswap32(bits));
    if constexpr (sizeof(T) == 8) bits = static_cast<U>(__builtin_bswap64(bits));
    return static_cast<T>(bits);
  } else {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "only 32- and 64-bit floats are swapped");
    using U = std::conditional_t<sizeof(T) == 4, u32, u64>;
    return std::bit_cast<T>(ByteSwap(std::bit_cast<U>(value)));
  }
}

// Reads and writes a big-endian value at any (possibly unaligned) host address.
template <typename T>
inline T LoadBigEndian(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return ByteSwap(value);
}

template <typename T>
inline void StoreBigEndian(void* p, T value) {
  value = ByteSwap(value);
  std::memcpy(p, &value, sizeof(T));
}

}  // namespace guest
