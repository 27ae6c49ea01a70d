// Compact angles (Angle16): unsigned 16-bit, 65,536 units per turn, arithmetic modulo 65,536.
// Their sines and cosines come from a quarter-wave table built once at start-up.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSineTableEntries = 16384;

// Entry i holds the sine of i units: the first quarter turn, up to one unit short of it.
struct SineTableData {
  /*0x0000*/ be<f32> entries[kSineTableEntries];
};
GUEST_SIZE(SineTableData, 0x10000);

extern ::guest::Global<SineTableData> SineTable;
// The size of one Angle16 unit in radians.
extern ::guest::Constant<be<f32>> SineTableStep;

// Fills SineTable; the application core calls it once during start-up, before any reader runs.
void BuildSineTable();

// Sine and cosine of the low 16 bits of `angle`. The second and fourth quarters mirror the index
// about 0x7FFF (so they return the value of one unit more), and the lower half turn is negated.
float SinAngle16(u32 angle);
float CosAngle16(u32 angle);

}  // namespace game
