// Test fixtures over the grid table, the tuning tables and their row-column records: a small grid
// and record table planted in the data segment, with helpers that write records as byte images.
#pragma once

#include <cstring>
#include <initializer_list>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"

namespace testing_support {

inline constexpr u32 kTestItemsPerCell = 4;

inline ::guest::Global<game::GridTable> PlantedGridTable("PlantedGridTable", guest::kDataSegment);
inline ::guest::Global<game::GridItem[game::kGridRows][game::kGridColumns][kTestItemsPerCell]> PlantedGridItems(
    "PlantedGridItems", guest::kDataSegment);
inline ::guest::Global<u8[game::kGridRows][game::kGridColumns][kTestItemsPerCell][game::kGridItemParamsSize]>
    PlantedGridParams("PlantedGridParams", guest::kDataSegment);
inline ::guest::Global<game::TuningTables> PlantedTuningTables("PlantedTuningTables", guest::kDataSegment);
inline ::guest::Global<game::RowColumnRecord[game::kGridRows][game::kGridColumns][kTestItemsPerCell]>
    PlantedRowColumnRecords("PlantedRowColumnRecords", guest::kDataSegment);
// Room for the counted tuning tables a test plants: their headers and records.
inline ::guest::Global<game::TuningTable[8]> PlantedTuningHeaders("PlantedTuningHeaders", guest::kDataSegment);
inline ::guest::Global<u8[4096]> PlantedTuningRecords("PlantedTuningRecords", guest::kDataSegment);

inline u32 TestGridTable() { return PlantedGridTable.address(); }
inline u32 TestTuningTables() { return PlantedTuningTables.address(); }
inline u32 TestRowColumnTable() { return game::GetTuningRowColumnTable(); }

// Plants the test grid and tuning tables in their global words, empty (no selection).
inline void PlantTestTables() {
  PlantedGridTable->selectedRow = game::kGridNoSelectedRow;
  *game::GridTableInstance = PlantedGridTable.address();
  *game::TuningTablesInstance = PlantedTuningTables.address();
}

inline u32 TestGridItem(u32 row, u32 column, u32 index) {
  return guest::AddressOf(&(*PlantedGridItems)[row][column][index]);
}

// Gives cell (row, column) of the grid items with these keys (at most four) and, when
// `withRecords`, the row-column cell one zeroed record per item; returns the first record.
inline u32 FillTestColumn(u32 row, u32 column, std::initializer_list<u16> keys, bool withRecords = true) {
  game::GridCell& cell = PlantedGridTable->cells[row * game::kGridColumns + column];
  cell.itemCount = static_cast<u16>(keys.size());
  cell.items = TestGridItem(row, column, 0);
  u32 i = 0;
  for (u16 key : keys) (*PlantedGridItems)[row][column][i++].key = key;
  const u32 records = guest::AddressOf(&(*PlantedRowColumnRecords)[row][column][0]);
  if (withRecords) {
    game::RowColumnCell& list = PlantedTuningTables->rowColumnTable.cells[row * game::kGridColumns + column];
    list.count = static_cast<s32>(keys.size());
    list.records = records;
  }
  return records;
}

inline u32 TestGridParams(u32 row, u32 column, u32 index) {
  return guest::AddressOf(&(*PlantedGridParams)[row][column][index][0]);
}

// Gives cell (row, column) `count` (at most four) zeroed parameter records; returns the first.
inline u32 FillTestParams(u32 row, u32 column, u16 count) {
  game::GridParamList& list = PlantedGridTable->paramLists[row * game::kGridColumns + column];
  list.recordCount = count;
  list.records = TestGridParams(row, column, 0);
  std::memset(guest::HostAddress(list.records), 0, kTestItemsPerCell * game::kGridItemParamsSize);
  return list.records;
}

// Byte-image writers (big-endian, as the records sit in memory).
inline void PutS16(u32 address, s16 value) { guest::Store16(address, static_cast<u16>(value)); }
inline void PutS32(u32 address, s32 value) { guest::Store32(address, static_cast<u32>(value)); }
inline void PutF32(u32 address, f32 value) {
  u32 bits;
  std::memcpy(&bits, &value, sizeof(bits));
  guest::Store32(address, bits);
}

// Makes tuning-table word `member` (an offset in TuningTables) a counted table of `count`
// zeroed records of `size` bytes; `slot` 0..7 picks the header and record room. Returns the
// records.
inline u32 PlantTuningTable(u32 member, u32 slot, s32 count, u32 size) {
  game::TuningTable& header = (*PlantedTuningHeaders)[slot];
  const u32 records = PlantedTuningRecords.address() + slot * 512;
  header.count = count;
  header.records = records;
  std::memset(guest::HostAddress(records), 0, count > 0 ? static_cast<u32>(count) * size : 0);
  guest::Store32(PlantedTuningTables.address() + member, guest::AddressOf(&header));
  return records;
}

}  // namespace testing_support
