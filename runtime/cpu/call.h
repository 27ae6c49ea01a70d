// Indirect calls into game code by console address, through the resolver:
//
//   u32 r = guest::Call<u32>(routine, object, 1.5f);
//   guest::CallVirtual<void>(object, 2, arg);           // slot 2 of the class table at object + 0
//   guest::CallVirtualAt<void>(object, 0x10, 1, arg);   // a secondary table at object + 0x10
//
// An address with no registered function logs the address and stops the title.
#pragma once

#include <type_traits>
#include <utility>

#include "runtime/cpu/calling_convention.h"
#include "runtime/cpu/resolver.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/cpu/thread_state.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

namespace detail {
[[noreturn]] void StopOnUnresolved(u32 address);

template <typename R, typename... Args, size_t... I>
R CallResolved(zix::PPCFunc* function, u32 address, std::index_sequence<I...>, const Args&... args) {
  static_assert(abi::FitsRegisters<Args...>(), "too many float or vector arguments for the console convention");
  constexpr auto slots = abi::LayoutArgs<Args...>();
  constexpr int stack_args = abi::StackArgCount<Args...>();
  zix::PPCContext& ctx = CurrentContext();
  if constexpr (stack_args > 0) {
    // The callee finds its stack arguments in our parameter area, at its r1 + 0x50.
    StackFrame frame;
    frame.Alloc(abi::kStackArgumentArea + 8 * stack_args);
    (abi::WriteStackArg(ctx, slots[I], args), ...);
    (abi::WriteRegisterArg(ctx, slots[I], args), ...);
    ctx.ctr = address;
    function(ctx, Base());
    return abi::ReadResult<R>(ctx);
  } else {
    (abi::WriteRegisterArg(ctx, slots[I], args), ...);
    ctx.ctr = address;
    function(ctx, Base());
    return abi::ReadResult<R>(ctx);
  }
}
}  // namespace detail

// The function registered at `address`; stops the title when there is none.
inline zix::PPCFunc* ResolveOrStop(u32 address) {
  zix::PPCFunc* function = zix::ResolveIndirectFunction(address);
  if (function == nullptr) detail::StopOnUnresolved(address);
  return function;
}

template <typename R = void, typename... Args>
R Call(u32 address, Args... args) {
  zix::PPCFunc* function = ResolveOrStop(address);
  return detail::CallResolved<R>(function, address, std::index_sequence_for<Args...>{}, args...);
}

// Slot `slot` of the class table whose address is the object's first word; the object is the
// first argument.
template <typename R = void, typename... Args>
R CallVirtual(u32 object, u32 slot, Args... args) {
  const u32 table = Load32(object);
  return Call<R>(Load32(table + 4 * slot), object, args...);
}

// A secondary class table stored at object + table_offset; the callee receives that sub-object
// (object + table_offset) as its first argument, as the console code's multiple bases did.
template <typename R = void, typename... Args>
R CallVirtualAt(u32 object, u32 table_offset, u32 slot, Args... args) {
  const u32 sub_object = object + table_offset;
  const u32 table = Load32(sub_object);
  return Call<R>(Load32(table + 4 * slot), sub_object, args...);
}

}  // namespace guest
