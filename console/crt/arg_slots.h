// Variadic arguments as the console passes them: every argument takes one 8-byte slot whatever its
// type. Integers fill the slot as a 64-bit big-endian value (signed ones sign-extended), floating
// values as a 64-bit IEEE double (a float is promoted, as C does), strings as their console address.
// A console va_list is the console address of the first slot.
//
// Host callers build the slots with ArgSlots and hand its va_list to a console routine:
//
//   console::crt::ArgSlots args(name, 7, 1.5f);
//   console::crt::vsprintf(dest, capacity, format, args.va_list());
#pragma once

#include <bit>
#include <type_traits>

#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

// Hands out the slots of one call's variadic arguments in order.
class ArgSlotReader {
 public:
  virtual ~ArgSlotReader() = default;
  // The next slot as a 64-bit value.
  virtual u64 Next() = 0;
};

// The slots of a console va_list, read from console memory.
class VaListReader final : public ArgSlotReader {
 public:
  explicit VaListReader(u32 va_list) : next_(va_list) {}
  u64 Next() override;

 private:
  u32 next_;
};

// The variadic arguments of a call made by console address: they continue the integer argument
// sequence after the `fixed` named ones, in r3..r10 and then in the caller's stack words. Variadic
// doubles travel there too, as their bit pattern.
class RegisterArgReader final : public ArgSlotReader {
 public:
  RegisterArgReader(const zix::PPCContext& ctx, int fixed) : ctx_(ctx), index_(fixed) {}
  u64 Next() override;

 private:
  const zix::PPCContext& ctx_;
  int index_;
};

// The slot holding one argument.
template <typename T>
u64 ToArgSlot(T value) {
  static_assert(std::is_arithmetic_v<T>, "console variadic arguments are integers, floats or console addresses (u32)");
  if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<u64>(static_cast<double>(value));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<u64>(static_cast<s64>(value));
  } else {
    return static_cast<u64>(value);
  }
}

// A big-endian field of a console structure passes its value.
template <typename T>
u64 ToArgSlot(guest::be<T> value) {
  return ToArgSlot(value.get());
}

// The arguments written into slots on the calling thread's console stack, for as long as this
// object lives.
class ArgSlots {
 public:
  template <typename... Args>
  explicit ArgSlots(Args... args) {
    va_list_ = frame_.Alloc(8 * (sizeof...(Args) > 0 ? static_cast<u32>(sizeof...(Args)) : 1u), 8);
    u32 slot = va_list_;
    ((guest::Store64(slot, ToArgSlot(args)), slot += 8), ...);
  }
  ArgSlots(const ArgSlots&) = delete;
  ArgSlots& operator=(const ArgSlots&) = delete;

  u32 va_list() const { return va_list_; }

 private:
  guest::StackFrame frame_;
  u32 va_list_ = 0;
};

}  // namespace console::crt
