#include "console/crt/arg_slots.h"

#include "runtime/cpu/calling_convention.h"

namespace console::crt {

u64 VaListReader::Next() {
  // A va_list running off the end of the console space reads zeros rather than the host's memory.
  const u64 slot = guest::RangeFits(next_, 8) ? guest::Load64(next_) : 0;
  next_ += 8;
  return slot;
}

u64 RegisterArgReader::Next() {
  const int index = index_++;
  if (index < guest::abi::kIntRegisterArgs) return ctx_.r[3 + index];
  return guest::Load64(guest::abi::StackArgAddress(ctx_, index - guest::abi::kIntRegisterArgs));
}

}  // namespace console::crt
