// The part parameter table: integer bounds and a float range per parameter number. The part
// record's clamped values keep to the bounds of parameters 4 (bytes 5 and 6), 8 (bytes 17 and 18)
// and 9 (the u16 at 10); the part model reads the float range of parameter 5 (its sliders).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PartParameter {
  /*0x00*/ be<s32> minimum;
  /*0x04*/ be<s32> maximum;
  /*0x08*/ be<f32> low;
  /*0x0C*/ be<f32> high;
};
GUEST_SIZE(PartParameter, 16);

inline constexpr u32 kPartParameterCount = 10;
inline constexpr u32 kPartParameterByteBounds = 4;
inline constexpr u32 kPartParameterSliderRange = 5;
inline constexpr u32 kPartParameterFlagBounds = 8;
inline constexpr u32 kPartParameterWordBounds = 9;

extern guest::Constant<PartParameter[kPartParameterCount]> PartParameterTable;

// min(max(value, minimum), maximum) of parameter `index` (signed).
s32 ClampToPartParameter(u32 index, s32 value);

}  // namespace game
