// The C runtime's formatted printers into console buffers, over console variadic arguments. The
// conversions are the engine's (format_engine.h); destinations and formats are console addresses.
//
//   console::crt::sprintf(buffer, 64, format, name_address, 7);
#pragma once

#include "console/crt/arg_slots.h"
#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"

namespace console::crt {

// Formats into the `capacity` bytes at `dest`: the text is cut to capacity - 1 bytes and always
// NUL-terminated; nothing is written when `capacity` is 0. Returns the length of the whole text, as
// C99's vsnprintf does, so a result of `capacity` or more means the text was cut. Returns -1, writing
// nothing, when the format address is 0, the destination range passes the end of the console space,
// or the length would pass INT32_MAX.
s32 vsnprintf(u32 dest, u32 capacity, u32 format, u32 va_list);

// The console's vsprintf and sprintf had no size argument. Here every caller is host code that knows
// its buffer, so they take the destination's capacity explicitly and behave as vsnprintf: cut,
// terminated, never written past.
s32 vsprintf(u32 dest, u32 capacity, u32 format, u32 va_list);

template <typename... Args>
s32 snprintf(u32 dest, u32 capacity, u32 format, Args... args) {
  ArgSlots slots(args...);
  return vsnprintf(dest, capacity, format, slots.va_list());
}

template <typename... Args>
s32 sprintf(u32 dest, u32 capacity, u32 format, Args... args) {
  ArgSlots slots(args...);
  return vsprintf(dest, capacity, format, slots.va_list());
}

// The entries reached by console address, in the console's argument order. The destination's size
// is not known there, so, as on the console, only the end of the console space bounds the text.
namespace raw {
// sprintf(dest, format, ...): the variadic arguments follow in the registers and stack words.
void sprintf(zix::PPCContext& ctx, u8* base);
s32 vsprintf(u32 dest, u32 format, u32 va_list);
}  // namespace raw

}  // namespace console::crt
