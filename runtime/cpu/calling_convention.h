// The console's calling convention, shared by the generated entries (callee side) and guest::Call
// (caller side): integers and pointers in r3-r10 and then in stack words, floats in f1-f13,
// vectors in v2-v13; results in r3, f1 or v2.
#pragma once

#include <array>
#include <type_traits>

#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"
#include "runtime/memory/guest_memory.h"

namespace guest::abi {

inline constexpr int kIntRegisterArgs = 8;    // r3..r10
inline constexpr int kFloatRegisterArgs = 13;  // f1..f13
inline constexpr int kVectorRegisterArgs = 12;  // v2..v13
// Integer argument 8 + k lives in the caller's parameter area: the doubleword at
// r1 + 0x50 + 8k, whose low (second) word holds a 32-bit argument.
inline constexpr u32 kStackArgumentArea = 0x50;

enum class ArgClass { kInt, kFloat, kVector };

template <typename T>
constexpr ArgClass ClassOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, zix::PPCVRegister>) {
    return ArgClass::kVector;
  } else if constexpr (std::is_floating_point_v<U>) {
    return ArgClass::kFloat;
  } else {
    static_assert(std::is_integral_v<U> || std::is_enum_v<U>,
                  "console functions take integers, console addresses (u32), floats or vectors");
    static_assert(sizeof(U) <= 8);
    return ArgClass::kInt;
  }
}

struct ArgSlot {
  ArgClass cls;
  int index;  // position within its class
};

template <typename... Args>
constexpr std::array<ArgSlot, sizeof...(Args)> LayoutArgs() {
  std::array<ArgSlot, sizeof...(Args)> slots{};
  int counts[3] = {0, 0, 0};
  size_t i = 0;
  ((slots[i++] = ArgSlot{ClassOf<Args>(), counts[static_cast<int>(ClassOf<Args>())]++}), ...);
  return slots;
}

template <typename... Args>
constexpr int StackArgCount() {
  int ints = ((ClassOf<Args>() == ArgClass::kInt ? 1 : 0) + ... + 0);
  return ints > kIntRegisterArgs ? ints - kIntRegisterArgs : 0;
}

template <typename... Args>
constexpr bool FitsRegisters() {
  int floats = ((ClassOf<Args>() == ArgClass::kFloat ? 1 : 0) + ... + 0);
  int vectors = ((ClassOf<Args>() == ArgClass::kVector ? 1 : 0) + ... + 0);
  return floats <= kFloatRegisterArgs && vectors <= kVectorRegisterArgs;
}

inline u32 StackArgAddress(const zix::PPCContext& ctx, int stack_index) {
  return static_cast<u32>(ctx.r[1]) + kStackArgumentArea + 8u * static_cast<u32>(stack_index);
}

// Integer values travel as 64-bit register images: signed types sign-extended, others zero-extended.
template <typename T>
constexpr u64 ToRegister(T value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return value ? 1 : 0;
  } else if constexpr (std::is_enum_v<U>) {
    return ToRegister(static_cast<std::underlying_type_t<U>>(value));
  } else if constexpr (std::is_signed_v<U>) {
    return static_cast<u64>(static_cast<s64>(value));
  } else {
    return static_cast<u64>(value);
  }
}

template <typename T>
constexpr T FromRegister(u64 raw) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return (raw & 0xFF) != 0;
  } else if constexpr (std::is_enum_v<U>) {
    return static_cast<U>(static_cast<std::underlying_type_t<U>>(raw));
  } else {
    return static_cast<U>(raw);
  }
}

template <typename T>
T ReadArg(const zix::PPCContext& ctx, ArgSlot slot) {
  using U = std::remove_cvref_t<T>;
  if constexpr (ClassOf<U>() == ArgClass::kVector) {
    return ctx.v[2 + slot.index];
  } else if constexpr (ClassOf<U>() == ArgClass::kFloat) {
    return static_cast<U>(ctx.f[1 + slot.index]);
  } else if (slot.index < kIntRegisterArgs) {
    return FromRegister<U>(ctx.r[3 + slot.index]);
  } else if constexpr (sizeof(U) == 8) {
    return FromRegister<U>(Load64(StackArgAddress(ctx, slot.index - kIntRegisterArgs)));
  } else {
    return FromRegister<U>(Load32(StackArgAddress(ctx, slot.index - kIntRegisterArgs) + 4));
  }
}

// Register arguments only; the caller stores stack arguments itself.
template <typename T>
void WriteRegisterArg(zix::PPCContext& ctx, ArgSlot slot, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (ClassOf<U>() == ArgClass::kVector) {
    ctx.v[2 + slot.index] = value;
  } else if constexpr (ClassOf<U>() == ArgClass::kFloat) {
    ctx.f[1 + slot.index] = static_cast<double>(value);
  } else if (slot.index < kIntRegisterArgs) {
    ctx.r[3 + slot.index] = ToRegister(value);
  }
}

template <typename T>
void WriteStackArg(const zix::PPCContext& ctx, ArgSlot slot, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (ClassOf<U>() == ArgClass::kInt) {
    if (slot.index >= kIntRegisterArgs) {
      Store64(StackArgAddress(ctx, slot.index - kIntRegisterArgs), ToRegister(value));
    }
  }
}

template <typename R>
void WriteResult(zix::PPCContext& ctx, const R& value) {
  if constexpr (ClassOf<R>() == ArgClass::kVector) {
    ctx.v[2] = value;
  } else if constexpr (ClassOf<R>() == ArgClass::kFloat) {
    ctx.f[1] = static_cast<double>(value);
  } else {
    ctx.r[3] = ToRegister(value);
  }
}

template <typename R>
R ReadResult(const zix::PPCContext& ctx) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (ClassOf<R>() == ArgClass::kVector) {
    return ctx.v[2];
  } else if constexpr (ClassOf<R>() == ArgClass::kFloat) {
    return static_cast<R>(ctx.f[1]);
  } else {
    return FromRegister<R>(ctx.r[3]);
  }
}

}  // namespace guest::abi
