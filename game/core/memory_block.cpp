#include "game/core/memory_block.h"

#include <algorithm>

#include "console/crt/memory.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 ZeroMemory(u32 destination, u32 count) { return console::crt::memset(destination, 0, count); }

u32 FillMemory(u32 destination, u32 value, u32 count) {
  return console::crt::memset(destination, static_cast<s32>(value), count);
}

u32 CopyMemory(u32 destination, u32 source, u32 count) { return console::crt::memcpy(destination, source, count); }

u32 CopyMemorySized(u32 destination, u32 destination_size, u32 source, u32 count) {
  return console::crt::memcpy(destination, source, std::min(count, destination_size));
}

s32 CompareMemory(u32 a, u32 b, u32 count) {
  // Console addresses wrap as they did on the console, so the walk never leaves console memory.
  for (u32 i = 0; i < count; ++i) {
    const u8 x = guest::Load8(a + i);
    const u8 y = guest::Load8(b + i);
    if (x != y) return static_cast<s32>(x) - static_cast<s32>(y);
  }
  return 0;
}

GUEST_FUNCTION(0x821EEFF0, CopyMemory);
GUEST_FUNCTION(0x821EF048, FillMemory);
GUEST_FUNCTION(0x821EF050, ZeroMemory);

}  // namespace game
