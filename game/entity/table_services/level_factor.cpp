#include "game/entity/table_services/level_factor.h"

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/ten_level_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// One half: scaled prices round to the nearest whole unit.
GUEST_CONST(be<f32>, LevelRoundingBias, guest::kDataSegment, 0.5f);

namespace {

constexpr u32 kCappedFactorRowSize = 16;
constexpr u32 kCappedFactorColumns = 5;

}  // namespace

f32 GetRecordLevelFactor(u32 record) {
  const u32 tables = *TuningTablesInstance;
  if (tables == 0) return 0.0f;
  const u32 address = guest::View<TuningTables>(tables)->table28;
  if (address == 0) return 0.0f;
  const TuningTable& table = *guest::View<TuningTable>(address);
  const u32 column = guest::View<RowColumnRecord>(record)->factorColumn;
  if (table.count <= static_cast<s32>(column)) return 0.0f;
  const f32 scale = *LevelPercentScale;
  const s32 entry = static_cast<s32>(guest::Load32(table.records + column * 4));
  const f32 scaledEntry = static_cast<f32>(entry) * scale;
  const f32 based = scaledEntry * static_cast<f32>(static_cast<s32>(guest::View<RowColumnRecord>(record)->levelFactorBase));
  return based * scale;
}

s32 ScaleByLevelFactorRounded(u32 record, s32 value) {
  const f32 x = static_cast<f32>(value) * GetRecordLevelFactor(record);
  const f32 bias = *LevelRoundingBias;
  return guest::SaturatingCast<s32>(x > 0.0f ? x + bias : x - bias);
}

s32 GetCappedFactorPercent(u32 record, s32 row, s32 value) {
  if (value <= 0) return 0;
  s32 factor = 0;
  const u32 tables = *TuningTablesInstance;
  const u32 list = tables != 0 ? static_cast<u32>(guest::View<TuningTables>(tables)->list19) : 0;
  const u32 column = guest::View<RowColumnRecord>(record)->factorColumn;
  if (list != 0 && column < kCappedFactorColumns) {
    const TuningList& rows = *guest::View<TuningList>(list);
    if (row >= 0 && static_cast<u32>(row) < rows.count && rows.records != 0) {
      factor = static_cast<s8>(guest::Load8(rows.records + static_cast<u32>(row) * kCappedFactorRowSize + 2 + column));
    }
  }
  const s32 result = static_cast<s32>(static_cast<u32>(value) * static_cast<u32>(factor));
  return result > 100 ? 100 : result;
}

}  // namespace game
