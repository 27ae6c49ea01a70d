// Program data of the record tables: the record id map and the two further id tables, the name a
// record falls back to, the factors of the rating, and the scales and formats of the record stats.
// The built-in 420-byte records that the map indexes are the save model's template records
// (SaveTemplateBlock, game/save/progress_model.h), which GetIdRecord reads.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kIdRecordCount = 225;
inline constexpr u32 kNoIdRecord = 512;
// Positions of the ordered id table: the longest list scanned from it (SelectLayoutConstant).
inline constexpr u32 kId16TableSize = 182;
inline constexpr u32 kDefaultRecordNameSize = 8;

// Record id to built-in record index; kNoIdRecord for none.
extern guest::Constant<be<u16>[kIdRecordCount]> IdRecordMap;
// The record ids in the order the screens list them.
extern guest::Constant<be<u16>[kId16TableSize]> Id16Table;
// Per record id: 1 marks the id (IsIdTableByteOne).
extern guest::Constant<u8[kIdRecordCount]> IdByteTable;
// The name shown for a record without one, and stored for a name that is too long.
extern guest::Constant<char[kDefaultRecordNameSize]> DefaultRecordName;

// The rating: the sum of the seven stat bytes times the scale plus the offset.
extern guest::Constant<be<f32>> RatingScale;
extern guest::Constant<be<f32>> RatingOffset;

// Stat 11: the record's stored measure times Stat11Scale; times QuarterScale it is the measure in
// metres that a save slot's text shows in feet, inches and quarters.
extern guest::Constant<be<f32>> Stat11Scale;
extern guest::Constant<be<f32>> QuarterScale;
// The texts of the stats: real and integer forms, those of stat 12, and stat 13's text form.
extern guest::Constant<char[5]> StatRealFormat;
extern guest::Constant<char[3]> StatIntegerFormat;
extern guest::Constant<char[5]> Stat12RealFormat;
extern guest::Constant<char[3]> Stat12IntegerFormat;
extern guest::Constant<char[3]> Stat13TextFormat;

}  // namespace game
