// The fourteen stats (0..13) that the screens show of a record: a built-in record or save slot
// given by its id, or a record given directly (one being edited). A stat is read from a value
// block that the table services build from the record's level entries and evaluate.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kRecordStatCount = 14;
inline constexpr u32 kStat10Rating = 10;
inline constexpr u32 kStat11Measure = 11;
inline constexpr u32 kStat12 = 12;
inline constexpr u32 kStat13 = 13;

// Initialises a value block (a TenLevelTable, game/entity/table_services/ten_level_table.h) and
// answers it.
u32 InitStatValueBlock(u32 block);
// Stat `stat` of an evaluated block; `record` gives stat 11 (0.0 without one). 0.0 from stat 14.
f32 GetStatFromValueBlock(u32 record, u32 block, u32 stat);
// The stat of a record id / of a record for `recordId`; 0.0 without the tuning tables.
f32 GetIdRecordStat(u32 recordId, u32 stat);
f32 GetSlotRecordStat(u32 record, u32 recordId, u32 stat);
// The same, truncated toward zero (saturating).
s32 GetIdRecordStatInt(u32 recordId, u32 stat);
s32 GetSlotRecordStatInt(u32 record, u32 recordId, u32 stat);
// Writes the text of a stat (integer value `value` or real value `real`, as `useReal` says) into
// the `capacity` bytes at `text`, cleared first. 0 for a null text, else 1.
u32 FormatStatText(s32 value, u32 recordId, u32 record, u32 stat, u32 text, u32 capacity, u32 useReal, f32 real);
u32 FormatIdRecordStatReal(u32 recordId, u32 stat, u32 text, u32 capacity);
u32 FormatIdRecordStatInteger(u32 recordId, u32 stat, u32 text, u32 capacity);
u32 FormatSlotRecordStatReal(u32 record, u32 recordId, u32 stat, u32 text, u32 capacity);
u32 FormatSlotRecordStatInteger(u32 record, u32 recordId, u32 stat, u32 text, u32 capacity);

}  // namespace game
