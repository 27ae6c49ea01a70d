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

s32 GetRowColumnEntryField(u32 table, s32 row, s32 column, u32 key, u32 kind) {
  const u32 address = GetRowColumnEntry(table, row, column, key);
  if (address == 0) return 0;
  const RowColumnRecord& r = *guest::View<RowColumnRecord>(address);
  if (kind >= 12 && kind <= 18) return r.kind12to18[kind - 12];
  switch (kind) {
    case 0: return r.kind0;
    case 1: return r.kind1;
    case 2: return r.kind2;
    case 3: return r.kind3;
    case 4: return r.kind4;
    case 5: return r.kind5;
    case 6: return r.kind6;
    case 7: return r.kind7;
    case 8: return r.kind8;
    case 9: return r.kind9;
    case 10: return r.kind10;
    case 11: return r.rankIndex;
    case 19: return r.levelFactorBase;
    case 20: return r.factorColumn;
    case 21: return r.kind21;
    case 22: return r.kind22;
    case 23: return r.kind23;
    default: return 0;
  }
}

s32 CompareRecordRank(u32 record, u32 rankIndex) {
  const s32 x = (*RecordRankValues)[rankIndex & 0xFF];
  const s32 y = (*RecordRankValues)[guest::View<RowColumnRecord>(record)->rankIndex];
  if (y < x) return -1;
  return y == x ? 0 : 1;
}

}  // namespace game
