#include "game/entity/table_services/ten_level_table.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// A percentage of the game data becomes a factor through this scale (100 percent = 1.0).
GUEST_CONST(be<f32>, LevelPercentScale, guest::kDataSegment, 0.01f);
// Added to a percentage before it scales: 100, so that a percentage of 0 leaves a total as it is.
GUEST_CONST(be<f32>, LevelBalanceBias, guest::kDataSegment, 100.0f);
// Shares of the two upper columns' fields 3 and 4 that the middle columns receive: half each.
GUEST_CONST(be<f32>, UpperColumnField3Weight, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, UpperColumnField4Weight, guest::kDataSegment, 0.5f);

namespace {

// Upper bounds of the level records' float fields and the range of the totals' floats. These lie
// far beyond any sum of stored 16-bit values, so the clamp only catches runaway values.
GUEST_CONST(be<f32>, DefaultLeadBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, Level1LeadBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, Level3LeadBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, Level3FourthLeadBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, CommonFloatBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, SecondFloatBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, ThirdFloatBound, guest::kDataSegment, 99999.0f);
GUEST_CONST(be<f32>, TotalsFloatLowerBound, guest::kDataSegment, -999999.0f);
GUEST_CONST(be<f32>, TotalsFloatUpperBound, guest::kDataSegment, 999999.0f);

constexpr s32 kRecordValueBound = 999999900;

bool IsFloatField(u32 index) { return index <= 1 || index == 3 || index == 4 || (index >= 12 && index <= 18); }

be<f32>& Float(LevelValueRecord* r, u32 index) {
  return *reinterpret_cast<be<f32>*>(reinterpret_cast<u8*>(r) + LevelValueFieldOffset(index));
}
be<s32>& Int(LevelValueRecord* r, u32 index) {
  return *reinterpret_cast<be<s32>*>(reinterpret_cast<u8*>(r) + LevelValueFieldOffset(index));
}

s32 WrappingAdd(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }

// One multiply-add computed in double precision and rounded once to single.
f32 Fused(f32 a, f32 b, f32 c) {
  return static_cast<f32>(std::fma(static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)));
}

f32 BonusFactor(u32 grade, u32 offset) {
  return Fused(guest::View<be<f32>>(grade + offset)->get(), *LevelPercentScale, 1.0f);
}

// Which row-column record fields each level column copies: field index, source offset, source
// type and the columns (bit c) that copy it.
enum class Source : u8 { S16, S8, U8, S32 };
struct FieldCopy {
  u8 field;
  u8 offset;
  Source source;
  u16 columns;
};
constexpr u16 Cols(std::initializer_list<u32> columns) {
  u16 mask = 0;
  for (u32 c : columns) mask = static_cast<u16>(mask | (1u << c));
  return mask;
}
constexpr u16 kEveryColumn = 0x7FE;
constexpr FieldCopy kFieldMap[] = {
    {0, 0, Source::S16, Cols({1, 3, 4, 5, 10})},
    {1, 2, Source::S16, Cols({1, 8, 9, 10})},
    {3, 4, Source::S16, Cols({4, 5, 6, 7, 8, 9, 10})},
    {4, 6, Source::S16, Cols({1, 3, 4, 5, 9, 10})},
    {5, 8, Source::S16, Cols({1, 2, 8, 9, 10})},
    {2, 10, Source::S8, Cols({2, 8, 9, 10})},
    {6, 11, Source::S8, Cols({3, 4, 5, 6, 7, 8, 9, 10})},
    {7, 12, Source::S16, Cols({1, 2, 3, 4, 5, 6, 7})},
    {8, 14, Source::S8, Cols({1, 3, 8, 9, 10})},
    {9, 15, Source::S8, Cols({3, 8, 9, 10})},
    {10, 16, Source::S8, Cols({1, 3, 8, 9, 10})},
    {11, 17, Source::U8, Cols({1, 2, 3, 4, 5, 6, 7})},
    {12, 18, Source::S16, static_cast<u16>(kEveryColumn & ~(1u << 8))},
    {13, 20, Source::S16, Cols({8, 9, 10})},
    {14, 22, Source::S16, Cols({1, 8, 9, 10})},
    {15, 24, Source::S16, Cols({1, 10})},
    {16, 26, Source::S16, Cols({2, 9, 10})},
    {17, 28, Source::S16, Cols({8})},
    {18, 30, Source::S16, kEveryColumn},
    {19, 36, Source::S32, kEveryColumn},
    {20, 32, Source::U8, kEveryColumn},
    {21, 33, Source::U8, Cols({10})},
};

s32 ReadSource(u32 record, const FieldCopy& copy) {
  const u32 a = record + copy.offset;
  switch (copy.source) {
    case Source::S16: return static_cast<s16>(guest::Load16(a));
    case Source::S8: return static_cast<s8>(guest::Load8(a));
    case Source::U8: return guest::Load8(a);
    case Source::S32: return static_cast<s32>(guest::Load32(a));
  }
  return 0;
}

void ClampInt(be<s32>& v, s32 low, s32 high) {
  if (v > high) v = high;
  if (v < low) v = low;
}

void ClampLevelRecord(LevelValueRecord* r, u32 level) {
  for (u32 f : {2u, 5u, 6u, 7u, 8u, 9u, 10u, 20u}) {
    if (Int(r, f) >= 11) Int(r, f) = 10;
  }
  if (Int(r, 11) >= 5) Int(r, 11) = 4;
  if (Int(r, 21) >= 51) Int(r, 21) = 50;
  if (Int(r, 19) > kRecordValueBound) Int(r, 19) = kRecordValueBound;
  auto bound = [&](u32 f, f32 limit) {
    // A NaN does not compare greater and stays.
    if (Float(r, f) > limit) Float(r, f) = limit;
  };
  bound(0, level == 1 ? *Level1LeadBound : (level == 3 ? *Level3LeadBound : *DefaultLeadBound));
  bound(1, *CommonFloatBound);
  bound(3, *SecondFloatBound);
  bound(4, level == 3 ? *Level3FourthLeadBound : *DefaultLeadBound);
  for (u32 f = 12; f <= 18; ++f) bound(f, (f == 15 || f == 17) ? *ThirdFloatBound : *CommonFloatBound);
}

void ClampTotals(LevelValueRecord* t) {
  for (u32 f = 0; f < kLevelValueFieldCount; ++f) {
    if (!IsFloatField(f)) continue;
    if (Float(t, f) > *TotalsFloatUpperBound) Float(t, f) = *TotalsFloatUpperBound;
    if (Float(t, f) < *TotalsFloatLowerBound) Float(t, f) = *TotalsFloatLowerBound;
  }
  for (u32 f : {2u, 5u, 6u, 8u, 9u, 10u}) ClampInt(Int(t, f), 1, 10);
  ClampInt(Int(t, 7), 0, 10);
  ClampInt(Int(t, 11), 0, 4);
  ClampInt(Int(t, 19), 0, kRecordValueBound);
  ClampInt(Int(t, 20), 0, 10);
  ClampInt(Int(t, 21), 0, 50);
}

// The range entry that ratio r falls in: the first match in table order, else the last entry; 0
// for a missing or empty table. A NaN ratio takes the first entry.
u32 FindRange(u32 table, u32 entrySize, f32 r) {
  if (table == 0) return 0;
  const TuningTable* t = guest::View<TuningTable>(table);
  if (t->count <= 0 || t->records == 0) return 0;
  if (std::isnan(r)) return t->records;
  const f32 scale = *LevelPercentScale;
  for (s32 i = 0; i < t->count; ++i) {
    const u32 e = t->records + static_cast<u32>(i) * entrySize;
    const f32 low = static_cast<f32>(static_cast<s32>(guest::Load32(e))) * scale;
    const f32 high = static_cast<f32>(static_cast<s32>(guest::Load32(e + 4))) * scale;
    if (low <= r && r <= high) return e;
  }
  return t->records + static_cast<u32>(t->count - 1) * entrySize;
}

s32 EntryInt(u32 e, u32 offset) { return static_cast<s32>(guest::Load32(e + offset)); }

}  // namespace

u32 LevelValueFieldOffset(u32 index) {
  switch (index) {
    case 0: return 0;
    case 1: return 4;
    case 3: return 8;
    case 4: return 12;
    case 5: return 16;
    case 2: return 20;
    default: return index * 4;  // fields 6..21 sit at four times their index
  }
}

void InitLevelValueRecord(u32 record) { std::memset(guest::HostAddress(record), 0, sizeof(LevelValueRecord)); }

void InitFloatBlocks11(u32 table) {
  for (u32 c = 0; c <= kLevelColumnCount; ++c) InitLevelValueRecord(table + c * sizeof(LevelValueRecord));
}

void InitTenLevelTable(u32 table) { std::memset(guest::HostAddress(table), 0, sizeof(TenLevelTable)); }

f32 GetLevelValueField(u32 record, u32 index) {
  if (index >= kLevelValueFieldCount) return 0.0f;
  LevelValueRecord* r = guest::View<LevelValueRecord>(record);
  return IsFloatField(index) ? Float(r, index).get() : static_cast<f32>(Int(r, index).get());
}

void AddLevelValueRecord(u32 destination, u32 source) {
  LevelValueRecord* d = guest::View<LevelValueRecord>(destination);
  LevelValueRecord* s = guest::View<LevelValueRecord>(source);
  for (u32 f = 0; f < kLevelValueFieldCount; ++f) {
    if (IsFloatField(f)) {
      Float(d, f) = Float(d, f).get() + Float(s, f).get();
    } else {
      Int(d, f) = WrappingAdd(Int(d, f), Int(s, f));
    }
  }
}

f32 GetTotalsRatio18Over16(u32 table) {
  LevelValueRecord* t = &guest::View<TenLevelTable>(table)->totals;
  const f32 divisor = Float(t, 16);
  return divisor > 0.0f ? Float(t, 18).get() / divisor : 0.0f;
}

f32 GetTotalsRatio12Over13(u32 table) {
  LevelValueRecord* t = &guest::View<TenLevelTable>(table)->totals;
  const f32 divisor = Float(t, 13);
  return divisor > 0.0f ? Float(t, 12).get() / divisor : 0.0f;
}

s32 SumLevelField6SetA(u32 table) {
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  s32 sum = 0;
  for (u32 c : {3u, 4u, 6u, 8u, 9u, 10u}) sum = WrappingAdd(sum, Int(&t->levels[c], 6));
  return sum;
}

s32 SumLevelField6SetB(u32 table) {
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  s32 sum = 0;
  for (u32 c : {3u, 5u, 7u, 8u, 9u, 10u}) sum = WrappingAdd(sum, Int(&t->levels[c], 6));
  return sum;
}

void ClampTenLevelTable(u32 table) {
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  for (u32 c = 0; c <= kLevelColumnCount; ++c) ClampLevelRecord(&t->levels[c], c);
  ClampTotals(&t->totals);
  ClampInt(t->sumA, 1, 10);
  ClampInt(t->sumB, 1, 10);
}

u32 FillTenLevelTable(u32 rowColumnTable, u32 table, u32 keys) {
  InitTenLevelTable(table);
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  const be<u32>* key = guest::View<be<u32>>(keys);
  for (u32 c = 1; c <= kLevelColumnCount; ++c) {
    const u32 cell = GetRowColumnCell(rowColumnTable, 0, static_cast<s32>(c));
    if (cell == 0) continue;
    const RowColumnCell* list = guest::View<RowColumnCell>(cell);
    const u32 index = GridTable::GetItemIndex(*GridTableInstance, 0, c, key[c]);
    if (list->count <= 0 || index >= static_cast<u32>(static_cast<s32>(list->count))) continue;
    const u32 record = list->records + index * kRowColumnRecordSize;
    for (const FieldCopy& copy : kFieldMap) {
      if ((copy.columns & (1u << c)) == 0) continue;
      const s32 value = ReadSource(record, copy);
      if (IsFloatField(copy.field)) {
        Float(&t->levels[c], copy.field) = static_cast<f32>(value);
      } else {
        Int(&t->levels[c], copy.field) = value;
      }
    }
  }
  const u32 totals = guest::AddressOf(&t->totals);
  for (u32 c = 1; c <= kLevelColumnCount; ++c) AddLevelValueRecord(totals, guest::AddressOf(&t->levels[c]));
  const s32 a = SumLevelField6SetA(table);
  const s32 b = SumLevelField6SetB(table);
  t->sumA = a;
  t->sumB = b;
  Int(&t->totals, 6) = WrappingAdd(a, b) / 2;
  ClampTenLevelTable(table);
  return 1;
}

u32 EvaluateTenLevelTableStage2(u32, u32 table, u32 slot, u32 recordId) {
  if (IsIndexBelow7(static_cast<s32>(recordId)) == 0 || slot == 0) return 1;
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  LevelValueRecord* L = t->levels;
  for (u32 c = 1; c <= 7; ++c) {
    const u32 grade = FindEntryAtOrAbove80(*TuningTablesInstance, static_cast<s32>(GetSlotEntryValue16(slot, 1, c)));
    // A grade without a record (no tuning tables, or a table that stops short) gives no bonus.
    if (grade == 0) continue;
    auto scale = [&](u32 level, u32 field, u32 offset) {
      Float(&L[level], field) = Float(&L[level], field).get() * BonusFactor(grade, offset);
    };
    switch (c) {
      case 1: scale(1, 0, 20); scale(1, 4, 24); scale(1, 1, 28); break;
      case 2:
        Int(&L[7], 5) = WrappingAdd(Int(&L[7], 5), guest::SaturatingCast<s32>(guest::View<be<f32>>(grade + 60)->get()));
        break;
      case 3: scale(3, 0, 4); scale(3, 4, 8); break;
      case 4: case 5: scale(c, 0, 36); scale(c, 4, 40); scale(c, 3, 44); break;
      case 6: case 7: scale(c, 3, 52); break;
    }
  }
  LevelValueRecord* T = &t->totals;
  for (u32 f : {0u, 1u, 3u, 4u}) {
    f32 sum = Float(&L[1], f);
    for (u32 c = 2; c <= kLevelColumnCount; ++c) sum = sum + Float(&L[c], f).get();
    Float(T, f) = sum;
  }
  s32 sum5 = Int(&L[1], 5);
  for (u32 c = 2; c <= kLevelColumnCount; ++c) sum5 = WrappingAdd(sum5, Int(&L[c], 5));
  Int(T, 5) = sum5;
  ClampTenLevelTable(table);
  return 1;
}

u32 EvaluateTenLevelTableStage3(u32, u32 table) {
  TenLevelTable* t = guest::View<TenLevelTable>(table);
  LevelValueRecord* L = t->levels;
  LevelValueRecord* T = &t->totals;
  const f32 B = *LevelBalanceBias;
  const f32 P = *LevelPercentScale;
  const f32 W3 = *UpperColumnField3Weight;
  const f32 W4 = *UpperColumnField4Weight;

  // 1. Fold the upper columns into the middle ones.
  const f32 x = (Float(&L[1], 15) + B) * P;
  const f32 a = Fused(x, Float(&L[8], 14), Float(&L[8], 14));
  const f32 s = (Float(&L[9], 3) + Float(&L[10], 3)) * W3;
  const f32 l5 = a + (s + (Float(&L[7], 3) + Float(&L[5], 3)));
  const f32 l4 = a + (s + (Float(&L[6], 3) + Float(&L[4], 3)));
  Float(&L[5], 3) = l5;
  Float(&L[4], 3) = l4;
  Float(&L[6], 3) = 0.0f;
  Float(&L[7], 3) = 0.0f;
  Float(T, 16) = Float(T, 16) * ((Float(T, 17) + B) * P);
  Float(T, 14) = Float(T, 14) * ((Float(T, 15) + B) * P);
  Float(T, 3) = l5 + l4;
  const f32 v = (Float(&L[10], 4) + Float(&L[9], 4)) * W4;
  for (u32 c : {1u, 3u, 5u, 4u}) Float(&L[c], 4) = v + Float(&L[c], 4);

  // 2.-4. The two ratios against their range tables.
  const f32 rA = GetTotalsRatio18Over16(table);
  const f32 rB = GetTotalsRatio12Over13(table);
  f32 mA = 1.0f;
  f32 mB = 1.0f;
  s32 sumA = t->sumA;
  s32 sumB = t->sumB;
  const u32 tables = *TuningTablesInstance;
  const TuningTables* tuning = tables != 0 ? guest::View<TuningTables>(tables) : nullptr;
  if (const u32 e = FindRange(tuning != nullptr ? tuning->table17.get() : 0u, 28, rA); e != 0) {
    Int(T, 2) = WrappingAdd(Int(T, 2), EntryInt(e, 12));
    Int(T, 6) = WrappingAdd(Int(T, 6), EntryInt(e, 16));
    sumA = WrappingAdd(sumA, EntryInt(e, 16));
    sumB = WrappingAdd(sumB, EntryInt(e, 16));
    Int(T, 5) = WrappingAdd(Int(T, 5), EntryInt(e, 20));
    Int(T, 8) = WrappingAdd(Int(T, 8), EntryInt(e, 24));
    mA = Fused(static_cast<f32>(EntryInt(e, 8)), P, 1.0f);
  }
  if (const u32 e = FindRange(tuning != nullptr ? tuning->table18.get() : 0u, 24, rB); e != 0) {
    Int(T, 10) = WrappingAdd(Int(T, 10), EntryInt(e, 12));
    Int(T, 9) = WrappingAdd(Int(T, 9), EntryInt(e, 16));
    mA = Fused(static_cast<f32>(EntryInt(e, 8)), P, mA);
    mB = Fused(static_cast<f32>(EntryInt(e, 20)), P, mB);
  }

  // 5. Apply the multipliers.
  Float(T, 1) = Float(T, 1) * mA;
  Float(T, 3) = Float(T, 3) * mB;
  for (u32 c : {4u, 7u, 5u, 6u}) Float(&L[c], 3) = Float(&L[c], 3) * mB;
  t->sumA = sumA;
  t->sumB = sumB;
  ClampTenLevelTable(table);
  if (tuning == nullptr) return 0;

  // 6. Derived values from the one-based value table, indexed by the working sums and totals.
  const u32 valueTable = tuning->table10;
  const s32 n = valueTable != 0 ? static_cast<s32>(guest::View<TuningTable>(valueTable)->count) : 0;
  // Without value rows there is nothing to read; the derived values stay as they were.
  if (n <= 0) return 1;
  auto row = [&](s32 value) {
    const s32 m = n - 1;
    return GetOneBasedEntry40(tables, value < 0 ? 0 : (value > m ? m : value));
  };
  auto rowFloat = [&](s32 value, u32 offset) { return guest::View<be<f32>>(row(value) + offset)->get(); };
  const f32 d1 = rowFloat(sumA, 0);
  const f32 d2 = rowFloat(sumB, 0);
  t->derivedFloats[1] = d1;
  t->derivedFloats[2] = d2;
  t->derivedFloats[3] = static_cast<f32>(static_cast<double>(d1 + d2) * static_cast<double>(W3));
  t->derivedFloats[0] = rowFloat(Int(T, 2), 4);
  t->derivedFloats[4] = rowFloat(Int(T, 8), 8);
  t->derivedFloats[5] = rowFloat(Int(T, 9), 12);
  t->derivedFloats[6] = rowFloat(Int(T, 10), 16);
  const s32 m = n - 1;
  auto clampIndex = [&](s32 value) { return value < 0 ? 0 : (value > m ? m : value); };
  t->derivedInts[0] = clampIndex(Int(T, 5));
  t->derivedInts[1] = clampIndex(Int(T, 8));
  return 1;
}

u32 BuildAndEvaluateRecord(u32 rowColumnTable, u32 table, u32 keys, u32 slot, u32 recordId) {
  if (FillTenLevelTable(rowColumnTable, table, keys) == 0) return 0;
  if (EvaluateTenLevelTableStage2(rowColumnTable, table, slot, recordId) == 0) return 0;
  return EvaluateTenLevelTableStage3(rowColumnTable, table) != 0 ? 1 : 0;
}

}  // namespace game
