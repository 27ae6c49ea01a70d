#include "console/crt/memory.h"

#include <cstring>

#include "console/crt/range_check.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

u32 memcpy(u32 dest, u32 src, u32 size) { return memmove(dest, src, size); }

u32 memmove(u32 dest, u32 src, u32 size) {
  if (!CheckRange("memmove", dest, size) || !CheckRange("memmove", src, size)) return dest;
  if (size != 0) std::memmove(guest::HostAddress(dest), guest::HostAddress(src), size);
  return dest;
}

u32 memset(u32 dest, s32 value, u32 size) {
  if (!CheckRange("memset", dest, size)) return dest;
  if (size != 0) std::memset(guest::HostAddress(dest), static_cast<u8>(value), size);
  return dest;
}

s32 memcmp(u32 a, u32 b, u32 size) {
  if (!CheckRange("memcmp", a, size) || !CheckRange("memcmp", b, size) || size == 0) return 0;
  const int order = std::memcmp(guest::HostAddress(a), guest::HostAddress(b), size);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

GUEST_FUNCTION_AUTO(console::crt::memcpy);
GUEST_FUNCTION_AUTO(console::crt::memmove);
GUEST_FUNCTION_AUTO(console::crt::memset);
GUEST_FUNCTION_AUTO(console::crt::memcmp);

}  // namespace console::crt
