#include <cmath>

#include "game/entity/table_services/ten_level_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// A grade of 10 doubles the field it scales.
GUEST_CONST(be<f32>, LevelRatingGradeScale, guest::kDataSegment, 0.1f);
// The weighted sum in tenths, squared: a sum of 1000 rates 10000, the top rating 99999 is reached
// near 3162.
GUEST_CONST(be<f32>, LevelRatingSumScale, guest::kDataSegment, 0.1f);
GUEST_CONST(be<f32>, LevelRatingFactor, guest::kDataSegment, 1.0f);
// Rounds to the nearest whole rating.
GUEST_CONST(be<f32>, LevelRatingRounding, guest::kDataSegment, 0.5f);

namespace {

constexpr s32 kTopLevelRating = 99999;
constexpr u32 kKindRecordSize = 12;
constexpr u32 kKindValueOffset = 4;

// The signed 16-bit value of kind record `kind` of the tuning tables' kind list; false when there
// are no tuning tables, no list, or no such record.
bool ReadKindValue(s32 kind, s16* value) {
  const u32 tables = *TuningTablesInstance;
  if (tables == 0) return false;
  const u32 list = guest::View<TuningTables>(tables)->list16;
  if (list == 0) return false;
  const TuningList* l = guest::View<TuningList>(list);
  if (l->records == 0 || kind < 0 || static_cast<u32>(kind) >= l->count) return false;
  *value = static_cast<s16>(guest::Load16(l->records + static_cast<u32>(kind) * kKindRecordSize + kKindValueOffset));
  return true;
}

f32 GradeFactor(s32 grade) { return std::fma(static_cast<f32>(*LevelRatingGradeScale), static_cast<f32>(grade), 1.0f); }

}  // namespace

s32 EvaluateRecordFloatFormula(u32 table) {
  const TenLevelTable* t = guest::View<TenLevelTable>(table);
  const LevelValueRecord& total = t->totals;
  s16 kindValue = 0;
  if (!ReadKindValue(t->levels[kLevelColumnCount].f19to21[2], &kindValue)) return 0;
  const f32 p0 = GradeFactor(total.f5);
  const f32 p1 = GradeFactor(total.f2);
  const f32 p2 = GradeFactor(total.f6to11[0]);
  const f32 p4 = GradeFactor(total.f6to11[2]);
  const f32 p5 = GradeFactor(total.f6to11[3]);
  const f32 p6 = GradeFactor(total.f6to11[4]);
  const f32 lead0 = total.f0;
  const f32 lead1 = total.f1;
  const f32 lead2 = total.f3;
  const f32 lead3 = total.f4;
  const f32 u = p0 * lead3 * p4;
  const f32 w = std::fma(p1 * lead1, p6, u);
  const f32 y = std::fma(p2, lead2, w);
  const f32 z = std::fma(p5, lead0, y);
  const f32 s = z + static_cast<f32>(kindValue);
  const f32 scaled = static_cast<f32>(*LevelRatingSumScale) * s;
  const f32 q = static_cast<f32>(*LevelRatingFactor) * scaled * scaled;
  const f32 rounding = *LevelRatingRounding;
  const f32 rounded = q > 0.0f ? q + rounding : q - rounding;
  const s32 rating = guest::SaturatingCast<s32>(rounded);
  if (rating < 0) return 0;
  return rating > kTopLevelRating ? kTopLevelRating : rating;
}

}  // namespace game
