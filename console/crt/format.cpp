#include "console/crt/format.h"

#include <limits>
#include <string>

#include "console/crt/format_engine.h"
#include "console/crt/range_check.h"
#include "console/crt/string.h"
#include "runtime/cpu/calling_convention.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

namespace {

s32 FormatInto(const char* routine, u32 dest, u64 capacity, u32 format, ArgSlotReader& args) {
  if (format == 0) {
    zix::CrtLog().error("{}: null format", routine);
    return -1;
  }
  if (!CheckRange(routine, dest, capacity)) return -1;
  std::string text;
  const u64 length = FormatWithArgs(ConsoleString(format), args, text, capacity == 0 ? 0 : capacity - 1);
  if (length > static_cast<u64>(std::numeric_limits<s32>::max())) return -1;
  if (capacity != 0) {
    text.push_back('\0');
    guest::WriteBytes(dest, text.data(), text.size());
  }
  return static_cast<s32>(length);
}

}  // namespace

s32 vsnprintf(u32 dest, u32 capacity, u32 format, u32 va_list) {
  VaListReader args(va_list);
  return FormatInto("vsnprintf", dest, capacity, format, args);
}

s32 vsprintf(u32 dest, u32 capacity, u32 format, u32 va_list) {
  VaListReader args(va_list);
  return FormatInto("vsprintf", dest, capacity, format, args);
}

namespace raw {

void sprintf(zix::PPCContext& ctx, u8*) {
  const u32 dest = static_cast<u32>(ctx.r[3]);
  const u32 format = static_cast<u32>(ctx.r[4]);
  RegisterArgReader args(ctx, 2);
  guest::abi::WriteResult(ctx, FormatInto("sprintf", dest, BytesToEnd(dest), format, args));
}

s32 vsprintf(u32 dest, u32 format, u32 va_list) {
  VaListReader args(va_list);
  return FormatInto("vsprintf", dest, BytesToEnd(dest), format, args);
}

}  // namespace raw

GUEST_FUNCTION_AUTO(console::crt::raw::sprintf);
GUEST_FUNCTION_AUTO(console::crt::raw::vsprintf);

}  // namespace console::crt
