#include "game/entity/table_services/row_column_table.h"

#include <cstddef>

#include "game/entity/tables/grid_table.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
// Until game data installs its ranks, a rank index is its own rank.
const be<s32> (&IdentityRanks())[256] {
  static be<s32> ranks[256];
  for (s32 i = 0; i < 256; ++i) ranks[i] = i;
  return ranks;
}
}  // namespace

GUEST_DATA(be<s32>[256], RecordRankValues, guest::kDataSegment, IdentityRanks());

u32 GetRowColumnCell(u32 table, s32 row, s32 column) {
  if (table == 0 || column < 0 || column >= 11) return 0;
  return table + offsetof(RowColumnRecordTable, cells) +
         static_cast<u32>(11 * row + column) * sizeof(RowColumnCell);
}

u32 GetRowColumnEntry(u32 table, s32 row, s32 column, u32 key) {
  const u32 cell = GetRowColumnCell(table, row, column);
  if (cell == 0) return 0;
  const RowColumnCell* c = guest::View<RowColumnCell>(cell);
  const u32 index = GridTable::GetItemIndex(*GridTableInstance, static_cast<u32>(row),
                                            static_cast<u32>(column), key);
  if (c->count <= 0 || index >= static_cast<u32>(static_cast<s32>(c->count))) return 0;
  return c->records + index * kRowColumnRecordSize;
}

s32 CompareRecordRank(u32 record, u32 rankIndex) {
  const s32 x = (*RecordRankValues)[rankIndex & 0xFF];
  const s32 y = (*RecordRankValues)[guest::View<RowColumnRecord>(record)->rankIndex];
  if (y < x) return -1;
  return y == x ? 0 : 1;
}

}  // namespace game
