// Number conversions that behave as the console's did.
//
// The console's float-to-integer instructions saturate: values above the target's range give its
// maximum, values below give its minimum and NaN gives the minimum. A bare C++ cast is undefined for
// those inputs, so game code converts through these helpers.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "runtime/base/types.h"

namespace guest {

// Truncates toward zero, saturating as the console did.
template <typename Int, typename Float>
constexpr Int SaturatingCast(Float value) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  constexpr Int kMin = std::numeric_limits<Int>::min();
  constexpr Int kMax = std::numeric_limits<Int>::max();
  if (std::isnan(value)) return kMin;
  // Compare in double: every 32-bit bound is exact there, and the 64-bit bounds round outward,
  // which the >= test below accounts for.
  const double v = static_cast<double>(value);
  if (v <= static_cast<double>(kMin)) return kMin;
  if (v >= static_cast<double>(kMax)) return kMax;
  return static_cast<Int>(value);
}

// IEEE 754 binary16 to binary32, exact for every input (subnormals, infinities and NaN included).
inline float HalfToFloat(u16 half) {
  const u32 sign = static_cast<u32>(half & 0x8000u) << 16;
  const u32 exponent = (half >> 10) & 0x1Fu;
  u32 mantissa = half & 0x3FFu;
  u32 bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal half: normalise it into a regular float.
    u32 e = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float result;
  static_assert(sizeof(result) == sizeof(bits));
  __builtin_memcpy(&result, &bits, sizeof(bits));
  return result;
}

// binary32 to binary16 with round-to-nearest-even; overflow gives infinity, NaN stays NaN.
inline u16 FloatToHalf(float value) {
  u32 bits;
  __builtin_memcpy(&bits, &value, sizeof(bits));
  const u16 sign = static_cast<u16>((bits >> 16) & 0x8000u);
  const u32 exponent = (bits >> 23) & 0xFFu;
  const u32 mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) {
    return static_cast<u16>(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
  }
  const s32 e = static_cast<s32>(exponent) - 127 + 15;
  if (e >= 0x1F) return static_cast<u16>(sign | 0x7C00u);
  if (e <= 0) {
    if (e < -10) return sign;  // too small even for a subnormal half
    const u32 full = mantissa | 0x800000u;
    const u32 shift = static_cast<u32>(14 - e);
    u32 half = full >> shift;
    const u32 remainder = full & ((1u << shift) - 1u);
    const u32 halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (half & 1u))) ++half;
    return static_cast<u16>(sign | half);
  }
  u32 half = (static_cast<u32>(e) << 10) | (mantissa >> 13);
  const u32 remainder = mantissa & 0x1FFFu;
  if (remainder > 0x1000u || (remainder == 0x1000u && (half & 1u))) ++half;  // may carry into infinity
  return static_cast<u16>(sign | half);
}

// binary32 to binary16 as the console's vertex packer did: the mantissa is truncated; magnitudes
// above 65504, infinities and NaN give 0x7FFF with the sign; values below the smallest subnormal
// half give zero with the sign.
inline u16 FloatToHalfTruncated(float value) {
  u32 bits;
  __builtin_memcpy(&bits, &value, sizeof(bits));
  const u16 sign = static_cast<u16>((bits >> 16) & 0x8000u);
  const u32 exponent = (bits >> 23) & 0xFFu;
  const u32 mantissa = bits & 0x7FFFFFu;
  const u32 magnitude = bits & 0x7FFFFFFFu;
  if (magnitude > 0x477FE000u) return static_cast<u16>(sign | 0x7FFFu);  // above 65504, or not a number
  if (exponent < 113) {
    if (exponent < 82) return sign;
    return static_cast<u16>(sign | (((mantissa | 0x800000u) >> (113 - exponent)) >> 13));
  }
  return static_cast<u16>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

}  // namespace guest
