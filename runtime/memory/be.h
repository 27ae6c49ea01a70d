// Big-endian fields and console pointers for structures laid out in console memory.
//
//   struct HeapRecord {
//       /*0x00*/ be<u32> base;
//       ...
//   };
//   GUEST_OFFSET(HeapRecord, base, 0x00);
//   GUEST_SIZE(HeapRecord, 0x24);
#pragma once

#include <cstddef>
#include <type_traits>

#include "runtime/base/byte_order.h"
#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

// A T stored big-endian. Reads and writes convert; the storage keeps T's size and alignment, so
// structures of be<> fields have the console's natural layout.
template <typename T>
class be {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "be<T> holds numbers and enums");

 public:
  using value_type = T;

  constexpr be() = default;
  constexpr be(T value) : stored_(ByteSwap(value)) {}  // NOLINT: implicit like the value it holds

  constexpr T get() const { return ByteSwap(stored_); }
  constexpr operator T() const { return get(); }  // NOLINT
  constexpr be& operator=(T value) {
    stored_ = ByteSwap(value);
    return *this;
  }

  template <typename U>
  be& operator+=(U v) { return *this = static_cast<T>(get() + v); }
  template <typename U>
  be& operator-=(U v) { return *this = static_cast<T>(get() - v); }
  template <typename U>
  be& operator|=(U v) { return *this = static_cast<T>(get() | v); }
  template <typename U>
  be& operator&=(U v) { return *this = static_cast<T>(get() & v); }
  template <typename U>
  be& operator^=(U v) { return *this = static_cast<T>(get() ^ v); }
  be& operator++() { return *this = static_cast<T>(get() + 1); }
  be& operator--() { return *this = static_cast<T>(get() - 1); }

  // The stored bytes as they lie in console memory.
  constexpr T raw() const { return stored_; }

 private:
  T stored_{};
};

// A 32-bit console address of a T, stored big-endian. 0 is null.
template <typename T>
class GuestPtr {
 public:
  constexpr GuestPtr() = default;
  constexpr GuestPtr(u32 address) : address_(address) {}  // NOLINT: console pointers are addresses

  constexpr u32 addr() const { return address_.get(); }
  T* get() const { return addr() == 0 ? nullptr : View<T>(addr()); }
  T* operator->() const { return get(); }
  std::add_lvalue_reference_t<T> operator*() const { return *get(); }
  explicit operator bool() const { return addr() != 0; }
  GuestPtr& operator=(u32 address) {
    address_ = address;
    return *this;
  }

 private:
  be<u32> address_;
};

static_assert(sizeof(be<u32>) == 4 && alignof(be<u32>) == 4);
static_assert(sizeof(GuestPtr<void>) == 4);

}  // namespace guest

using guest::be;
using guest::GuestPtr;

// Checks a console structure's layout against the offsets and sizes that the console code used.
#define GUEST_OFFSET(Type, field, offset) \
  static_assert(offsetof(Type, field) == (offset), #Type "::" #field " is not at " #offset)
#define GUEST_SIZE(Type, size) static_assert(sizeof(Type) == (size), "sizeof(" #Type ") is not " #size)
