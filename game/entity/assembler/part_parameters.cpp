#include "game/entity/assembler/part_parameters.h"

#include <algorithm>

namespace game {

// Game data. Ours: bytes 5 and 6 take 0..200, bytes 17 and 18 take 0..100 and the u16 at 10 takes
// 0..1000; the sliders span -1..1; the other entries are whole bytes over 0..1.
GUEST_DATA(PartParameter[kPartParameterCount], PartParameterTable, guest::kDataSegment,
           {PartParameter{0, 255, 0.0f, 1.0f}, PartParameter{0, 255, 0.0f, 1.0f}, PartParameter{0, 255, 0.0f, 1.0f},
            PartParameter{0, 255, 0.0f, 1.0f}, PartParameter{0, 200, 0.0f, 1.0f}, PartParameter{0, 255, -1.0f, 1.0f},
            PartParameter{0, 255, 0.0f, 1.0f}, PartParameter{0, 255, 0.0f, 1.0f}, PartParameter{0, 100, 0.0f, 1.0f},
            PartParameter{0, 1000, 0.0f, 1.0f}});

s32 ClampToPartParameter(u32 index, s32 value) {
  const PartParameter& p = (*PartParameterTable)[index];
  return std::min(std::max(value, p.minimum.get()), p.maximum.get());
}

}  // namespace game
