#include "game/entity/tables/grid_table.h"

#include <cstddef>
#include <cstring>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GridTableInstance, guest::kDataSegment);

namespace {

GridTable* GridTableAt(u32 table) { return guest::View<GridTable>(table); }

void ResetSelection(GridTable* t) {
  t->selectedColumn = 0;
  t->selectedRow = kGridNoSelectedRow;
  t->selectionMode = 0;
  t->selectionCount = 0;
  std::memset(static_cast<void*>(t->selection), 0, sizeof(t->selection));
}

}  // namespace

u32 GetGridCell(u32 table, u32 row, u32 column) {
  return table + offsetof(GridTable, cells) + (kGridColumns * row + column) * sizeof(GridCell);
}

void GridTable::SelectCell(u32 table, s32 row, s32 column, s32 mode, s32 tag) {
  if (table == 0) return;
  GridTable* t = GridTableAt(table);
  if (t->selectedRow == row && t->selectedColumn == column && t->selectionMode == mode &&
      t->selectionTag == tag) {
    return;
  }
  ResetSelection(t);
  const GridCell* cell = guest::View<GridCell>(GetGridCell(table, row, column));
  const u32 count = cell->itemCount;
  if (count == 0) return;
  t->selectedRow = row;
  t->selectedColumn = column;
  t->selectionMode = mode;
  t->selectionTag = tag;
  const GridItem* items = guest::View<GridItem>(cell->items);
  u32 listed = 0;
  for (u32 k = 0; k < count; ++k) {
    if (mode != kGridListEveryItem && items[k].unlisted == 1) continue;
    // The selection holds 768 entries; a fuller cell lists its first 768.
    if (listed == kGridSelectionCapacity) break;
    t->selection[listed].itemIndex = k;
    t->selection[listed].key = items[k].key;
    ++listed;
  }
  t->selectionCount = listed;
}

u32 GridTable::GetSelectionCount(u32 table) { return table != 0 ? GridTableAt(table)->selectionCount.get() : 0u; }

u32 GridTable::GetSelectedKey(u32 table, u32 i) {
  if (table == 0) return 0;
  const GridTable* t = GridTableAt(table);
  if (t->selectionCount == 0 || i >= t->selectionCount) return 0;
  return t->selection[i].key;
}

u32 GridTable::GetItemIndex(u32 table, u32 row, u32 column, u32 key) {
  if (table == 0) return 0;
  const GridCell* cell = guest::View<GridCell>(GetGridCell(table, row, column));
  if (cell->items == 0) return 0;
  const GridItem* items = guest::View<GridItem>(cell->items);
  for (u32 k = 0; k < cell->itemCount; ++k) {
    if (items[k].key == key) return k;
  }
  return 0;
}

u32 GridTable::FindCellItem(u32 cell, u32 key) {
  const GridCell* c = guest::View<GridCell>(cell);
  if (c->items == 0) return 0;
  const GridItem* items = guest::View<GridItem>(c->items);
  for (u32 k = 0; k < c->itemCount; ++k) {
    if (items[k].key == key) return c->items + k * sizeof(GridItem);
  }
  return c->items;
}

// Without a table the look-ups find nothing (the callers take their table from the assembler,
// which answers 0 until it is set up).
u32 GridTable::FindItem(u32 table, u32 row, u32 column, u32 key) {
  if (table == 0) return 0;
  return FindCellItem(GetGridCell(table, row, column), key);
}

u32 GridTable::FindSelectedColumnItem(u32 table, u32 row, u32 key) {
  if (table == 0) return 0;
  return FindItem(table, row, static_cast<u32>(GridTableAt(table)->selectedColumn), key);
}

u32 GridTable::HasItem(u32 table, u32 row, u32 column, u32 key) {
  if (table == 0) return 0;
  const GridCell* cell = guest::View<GridCell>(GetGridCell(table, row, column));
  if (cell->items == 0) return 0;
  const GridItem* items = guest::View<GridItem>(cell->items);
  for (u32 k = 0; k < cell->itemCount; ++k) {
    if (items[k].key == key) return 1;
  }
  return 0;
}

// The list's count bounds the index: a loaded cell may list fewer parameter records than items,
// and the record past the end is not the item's.
u32 GridTable::GetItemParams(u32 table, u32 row, u32 column, u32 key) {
  if (table == 0) return 0;
  const GridParamList& list = GridTableAt(table)->paramLists[kGridColumns * row + column];
  const u32 k = GetItemIndex(table, row, column, key);
  if (list.records == 0 || k >= list.recordCount) return 0;
  return list.records + k * kGridItemParamsSize;
}

u32 GridTable::GetSelectedColumnParams(u32 table, u32 row, u32 key) {
  if (table == 0) return 0;
  return GetItemParams(table, row, static_cast<u32>(GridTableAt(table)->selectedColumn), key);
}

u32 GridTable::GetItemRecord(u32 table, u32 row, u32 column, u32 key) {
  if (table == 0) return 0;
  const u32 cell = GetRowColumnCell(GetTuningRowColumnTable(), static_cast<s32>(row),
                                    static_cast<s32>(column));
  if (cell == 0) return 0;
  const RowColumnCell* list = guest::View<RowColumnCell>(cell);
  const u32 k = GetItemIndex(table, row, column, key);
  if (list->count <= 0 || k >= static_cast<u32>(static_cast<s32>(list->count))) return 0;
  return list->records + k * kRowColumnRecordSize;
}

u32 GridTable::GetSelectedColumnRecord(u32 table, u32 row, u32 key) {
  if (table == 0) return 0;
  return GetItemRecord(table, row, static_cast<u32>(GridTableAt(table)->selectedColumn), key);
}

}  // namespace game
