#include "game/core/memory_block.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 ZeroMemory(u32 destination, u32 count) { return FillMemory(destination, 0, count); }

u32 FillMemory(u32 destination, u32 value, u32 count) {
  std::memset(guest::HostAddress(destination), static_cast<u8>(value), count);
  return destination;
}

// memmove: the same as a plain copy for the separate blocks the callers pass, and defined should
// two ever overlap.
u32 CopyMemory(u32 destination, u32 source, u32 count) {
  std::memmove(guest::HostAddress(destination), guest::HostAddress(source), count);
  return destination;
}

u32 CopyMemorySized(u32 destination, u32 destination_size, u32 source, u32 count) {
  return CopyMemory(destination, source, std::min(count, destination_size));
}

s32 CompareMemory(u32 a, u32 b, u32 count) {
  const u8* pa = guest::HostAddress(a);
  const u8* pb = guest::HostAddress(b);
  for (u32 i = 0; i < count; ++i) {
    if (pa[i] != pb[i]) return static_cast<s32>(pa[i]) - static_cast<s32>(pb[i]);
  }
  return 0;
}

GUEST_FUNCTION(0x821EEFF0, CopyMemory);
GUEST_FUNCTION(0x821EF048, FillMemory);
GUEST_FUNCTION(0x821EF050, ZeroMemory);

}  // namespace game
