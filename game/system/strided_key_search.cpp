#include "game/system/strided_key_search.h"

#include "runtime/memory/guest_memory.h"

namespace game {

s32 FindStridedKey16(u16 key, u32 table, s32 stride, s32 count) {
  if (count <= 0) return -1;
  const auto key_at = [&](s32 index) {
    return guest::Load16(table + 2u * static_cast<u32>(stride) * static_cast<u32>(index));
  };
  if (key < key_at(0) || key > key_at(count - 1)) return -1;
  s32 low = 0;
  s32 high = count - 1;
  while (low <= high) {
    const s32 mid = static_cast<s32>((static_cast<s64>(low) + high) / 2);
    const u16 probed = key_at(mid);
    if (key == probed) return mid;
    if (key < probed) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return -1;
}

}  // namespace game
