// The entry the runtime calls for a registered game function: it unpacks the typed arguments from
// the console registers and stack words, calls the function and stores its result.
#pragma once

#include <type_traits>
#include <utility>

#include "runtime/cpu/calling_convention.h"
#include "runtime/cpu/ppc_context.h"

namespace guest {

namespace detail {

template <typename F>
struct Signature;
template <typename R, typename... Args>
struct Signature<R (*)(Args...)> {
  using Result = R;
};
template <typename R, typename... Args>
struct Signature<R (*)(Args...) noexcept> : Signature<R (*)(Args...)> {};

template <auto Fn, typename R, typename... Args, size_t... I>
void InvokeFromContext(zix::PPCContext& ctx, R (*)(Args...), std::index_sequence<I...>) {
  static_assert(abi::FitsRegisters<Args...>(), "too many float or vector arguments for the console convention");
  constexpr auto slots = abi::LayoutArgs<Args...>();
  if constexpr (std::is_void_v<R>) {
    Fn(abi::ReadArg<Args>(ctx, slots[I])...);
  } else {
    // Arguments are read before the call: the callee may reuse the registers.
    R result = Fn(abi::ReadArg<Args>(ctx, slots[I])...);
    abi::WriteResult(ctx, result);
  }
}

}  // namespace detail

template <auto Fn>
void GuestEntry(zix::PPCContext& ctx, u8* base) {
  using F = decltype(Fn);
  if constexpr (std::is_same_v<F, zix::PPCFunc*>) {
    // Already a raw entry (e.g. functions reading variadic arguments themselves).
    Fn(ctx, base);
  } else {
    (void)base;
    [&]<typename R, typename... Args>(R (*fn)(Args...)) {
      detail::InvokeFromContext<Fn>(ctx, fn, std::index_sequence_for<Args...>{});
    }(+Fn);
  }
}

}  // namespace guest
