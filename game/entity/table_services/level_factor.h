// What a row-column record is worth in the tuning tables' terms: its level factor (the record's
// base scaled by its factor column's entry of the level-factor table), integers scaled by that
// factor, and a percentage capped at 100 through the record's factor column of the capped-factor
// rows.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// ((entry x P) x base) x P with P the percent scale, each product in single precision; 0.0
// without the tuning tables or their level-factor table, or for a factor column the table does
// not reach.
f32 GetRecordLevelFactor(u32 record);
// value x the record's level factor, rounded half away from zero and saturated to 32 bits.
s32 ScaleByLevelFactorRounded(u32 record, s32 value);
// value x the signed factor of the record's factor column in capped-factor row `row`, at most
// 100; 0 for a value of 0 or less, and a factor of 0 without the row or for a column above 4.
s32 GetCappedFactorPercent(u32 record, s32 row, s32 value);

// Added to (or taken from) a positive (or other) product before it is truncated.
extern guest::Constant<be<f32>> LevelRoundingBias;

}  // namespace game
