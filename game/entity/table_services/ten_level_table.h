// The ten-level table: what a set of ten chosen items (one record key per level column 1..10) adds
// up to. Stage 1 fills one level value record per column from the row-column records and sums
// them; stage 2 applies a save slot's grade bonuses; stage 3 balances the upper columns, classifies
// two totals ratios against the tuning tables' range tables and derives seven values. The table is
// a plain structure on the caller's stack; the services keep no state.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLevelColumnCount = 10;
inline constexpr u32 kLevelValueFieldCount = 22;

// 22 fields by field index (the kind of the row-column record field that fills it), in memory
// order 0, 1, 3, 4 (f32), 5, 2, 6..11 (s32), 12..18 (f32), 19..21 (s32).
struct LevelValueRecord {
  /*0x00*/ be<f32> f0;
  /*0x04*/ be<f32> f1;
  /*0x08*/ be<f32> f3;
  /*0x0C*/ be<f32> f4;
  /*0x10*/ be<s32> f5;
  /*0x14*/ be<s32> f2;
  /*0x18*/ be<s32> f6to11[6];
  /*0x30*/ be<f32> f12to18[7];
  /*0x4C*/ be<s32> f19to21[3];
};
GUEST_SIZE(LevelValueRecord, 88);

struct TenLevelTable {
  /*0x000*/ LevelValueRecord levels[kLevelColumnCount + 1];  // element c: level column c; 0 unused
  /*0x3C8*/ LevelValueRecord totals;
  /*0x420*/ be<s32> sumA;  // field 6 over columns 3, 4, 6, 8, 9, 10
  /*0x424*/ be<s32> sumB;  // field 6 over columns 3, 5, 7, 8, 9, 10
  /*0x428*/ be<f32> derivedFloats[7];
  /*0x444*/ be<s32> derivedInts[2];
};
GUEST_OFFSET(TenLevelTable, totals, 968);
GUEST_SIZE(TenLevelTable, 0x44C);

// The word at byte `offset` of a level value record holding field `index`.
u32 LevelValueFieldOffset(u32 index);

// Every f32 of the record 0.0, every s32 0.
void InitLevelValueRecord(u32 record);
// InitLevelValueRecord on levels 0..10 (the totals are not touched).
void InitFloatBlocks11(u32 table);
// The whole table to zero values, the sums and derived values included.
void InitTenLevelTable(u32 table);
// Field `index` as f32 (s32 fields converted); 0.0 for an index outside 0..21.
f32 GetLevelValueField(u32 record, u32 index);
// Adds every field of source into destination (f32 rounded, s32 wrapping).
void AddLevelValueRecord(u32 destination, u32 source);
// totals f18 / totals f16 when f16 > 0.0, else 0.0 (ratio B of the screens).
f32 GetTotalsRatio18Over16(u32 table);
// totals f12 / totals f13 when f13 > 0.0, else 0.0 (ratio A of the screens).
f32 GetTotalsRatio12Over13(u32 table);
s32 SumLevelField6SetA(u32 table);
s32 SumLevelField6SetB(u32 table);
// Clamps the level records, the totals and the two sums into their ranges.
void ClampTenLevelTable(u32 table);

// Stage 1: fills levels 1..10 from row 0 of the row-column table by the keys (eleven words,
// element c the key of column c), sums the totals and clamps. Returns 1.
u32 FillTenLevelTable(u32 rowColumnTable, u32 table, u32 keys);
// Stage 2: the grade bonuses of save slot `slot` when `recordId` names one of the seven slots.
// Returns 1.
u32 EvaluateTenLevelTableStage2(u32 rowColumnTable, u32 table, u32 slot, u32 recordId);
// Stage 3: balance, ratio ranges and derived values. Returns 0 without the tuning tables (the
// derived values are then left as they were).
u32 EvaluateTenLevelTableStage3(u32 rowColumnTable, u32 table);
// Stages 1, 2 and 3, each only when the one before succeeded; 1 when all three did.
u32 BuildAndEvaluateRecord(u32 rowColumnTable, u32 table, u32 keys, u32 slot, u32 recordId);

// For c = 1..10: keys[c] = the 16-bit first field of the object's slot record whose id byte is c.
// Returns 1.
u32 CollectTenRecordValues(u32 ignored, u32 keys, u32 object);
// For c = 1..10: keys[c] = the key of the save slot's entry c. Returns 1.
u32 CollectSlotEntryValues(u32 slot, u32 keys);
// The keys of a record id's level entries: for a save slot, the progress items its entries name;
// for another id, its record's level list. Entries without a column or key, or with a column of
// 11 or more, are skipped; a later entry for a column wins. Returns 1.
u32 CollectRecordLevelIds(u32 ignored, u32 keys, u32 recordId);

// The rating of an evaluated table, 0..99999, from the totals and the tuning tables' kind values
// (0 without them or without the kind of level 10).
s32 EvaluateRecordFloatFormula(u32 table);

// Program constants of the evaluation (values chosen here; see the definitions).
extern guest::Constant<be<f32>> LevelPercentScale;
extern guest::Constant<be<f32>> LevelBalanceBias;
extern guest::Constant<be<f32>> UpperColumnField3Weight;
extern guest::Constant<be<f32>> UpperColumnField4Weight;
// The rating: grades scale their fields by 1 + grade x the grade scale; the weighted sum, scaled,
// is squared and multiplied by the factor, then rounded.
extern guest::Constant<be<f32>> LevelRatingGradeScale;
extern guest::Constant<be<f32>> LevelRatingSumScale;
extern guest::Constant<be<f32>> LevelRatingFactor;
extern guest::Constant<be<f32>> LevelRatingRounding;

}  // namespace game
