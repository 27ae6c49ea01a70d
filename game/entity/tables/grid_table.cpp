#include "game/entity/tables/grid_table.h"

#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/table_block.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GridTableInstance, 0x8247BA98);

// The data files key a set's item blocks 1000 + 100 r + c, its parameter blocks 2000 + 100 r + c
// and its block set 3000: a stride of 100 keeps the two rows apart and every key within 16 bits.
GUEST_CONST(be<u32>, GridItemKeyBase, guest::kDataSegment, kGridItemKeyBaseValue);
GUEST_CONST(be<u32>, GridParamKeyBase, guest::kDataSegment, kGridParamKeyBaseValue);
GUEST_CONST(be<u32>, GridRowKeyStride, guest::kDataSegment, kGridRowKeyStrideValue);
GUEST_CONST(be<u32>, GridBlockKey, guest::kDataSegment, kGridBlockKeyValue);

namespace {

constexpr u32 kGridItemBlockHeaderSize = 8;
constexpr u32 kGridParamBlockHeaderSize = 4;
constexpr u32 kGridBlockSetSize = kGridBlockCount * kGridBlockWords * 4;
constexpr u32 kGridMaxCellItems = 0xFFFF;
// Item fields stored little-endian: eight halves from +12, three from +46, two words from +52.
constexpr u32 kGridItemFirstHalf = 12;
constexpr u32 kGridItemHalvesFromFirst = 8;
constexpr u32 kGridItemSecondHalf = 46;
constexpr u32 kGridItemHalvesFromSecond = 3;
constexpr u32 kGridItemFirstWord = 52;
constexpr u32 kGridItemWords = 2;

GridTable* GridTableAt(u32 table) { return guest::View<GridTable>(table); }

const GridCell* GridCellAt(u32 table, u32 row, u32 column) {
  const u32 cell = GetGridCell(table, row, column);
  return cell != 0 ? guest::View<GridCell>(cell) : nullptr;
}

const GridParamList* GridParamListAt(u32 table, u32 row, u32 column) {
  if (GetGridCell(table, row, column) == 0) return nullptr;
  return &GridTableAt(table)->paramLists[kGridColumns * row + column];
}

// Index of the cell's first item with the key, or -1. The keys are compared in their stored
// (big-endian) form, one 16-bit load a 60-byte step.
s32 FindGridItemIndex(const GridCell* cell, u32 key) {
  if (cell == nullptr || cell->items == 0 || key > 0xFFFF) return -1;
  const u16 wanted = __builtin_bswap16(static_cast<u16>(key));
  const u8* at = guest::HostAddress(cell->items) + offsetof(GridItem, key);
  const u32 count = cell->itemCount;
  for (u32 k = 0; k < count; ++k, at += sizeof(GridItem)) {
    u16 stored;
    std::memcpy(&stored, at, sizeof(stored));
    if (stored == wanted) return static_cast<s32>(k);
  }
  return -1;
}

void ResetSelection(GridTable* t) {
  t->selectedColumn = 0;
  t->selectedRow = kGridNoSelectedRow;
  t->selectionMode = 0;
  t->selectionCount = 0;
  std::memset(static_cast<void*>(t->selection), 0, sizeof(t->selection));
}

void SwapGridHalf(u32 address) { guest::Store16(address, __builtin_bswap16(guest::Load16(address))); }
void SwapGridWord(u32 address) { guest::Store32(address, __builtin_bswap32(guest::Load32(address))); }

// The little-endian fields of `count` items from `items` in native order.
void ConvertGridItems(u32 items, u32 count) {
  for (u32 k = 0; k < count; ++k) {
    const u32 item = items + k * sizeof(GridItem);
    for (u32 h = 0; h < kGridItemHalvesFromFirst; ++h) SwapGridHalf(item + kGridItemFirstHalf + 2 * h);
    for (u32 h = 0; h < kGridItemHalvesFromSecond; ++h) SwapGridHalf(item + kGridItemSecondHalf + 2 * h);
    for (u32 w = 0; w < kGridItemWords; ++w) SwapGridWord(item + kGridItemFirstWord + 4 * w);
  }
}

struct GridMerge {
  u32 array;  // the merged array, 0 when it has no records or on failure
  bool done;  // false: the list keeps what it had
};

// Makes an array of the list's `oldCount` records at `oldArray` followed by the block's `added`
// records from `source`, each `recordSize` bytes, and frees the old array. The old records move
// to a temporary block at the top of the heap first, so that the merged array can take the place
// of the old one. Without room for the merged array the list keeps its records (in the temporary
// block), and `what` is logged.
GridMerge MergeGridRecords(u32 oldArray, u32 oldCount, u32 source, u32 added, u32 recordSize, const char* what) {
  u32 saved = 0;
  if (oldCount != 0) {
    {
      ThreadHeapScope topDown(GetThreadHeapIndex(), kAllocateTopDown);
      saved = OperatorNewArray(oldCount * recordSize);
    }
    if (saved == 0) {
      zix::EntityLog().warn("Grid table: no room to move the {} {} of a cell; its block is refused", oldCount, what);
      return {oldArray, false};
    }
    std::memcpy(guest::HostAddress(saved), guest::HostAddress(oldArray), oldCount * recordSize);
    FreeHeapBlock(oldArray, kHeapBlockArray);
  }
  const u32 total = oldCount + added;
  if (total == 0) return {0, true};
  const u32 merged = OperatorNewArray(total * recordSize);
  if (merged == 0) {
    zix::EntityLog().warn("Grid table: no room for {} {} in a cell; it keeps its {}", total, what, oldCount);
    return {saved, false};
  }
  if (oldCount != 0) std::memcpy(guest::HostAddress(merged), guest::HostAddress(saved), oldCount * recordSize);
  if (added != 0) {
    std::memcpy(guest::HostAddress(merged + oldCount * recordSize), guest::HostAddress(source), added * recordSize);
  }
  FreeHeapBlock(saved, kHeapBlockArray);
  return {merged, true};
}

// The count at the block's start when the block holds it and its records, and the merge keeps
// within 65,535; else -1 (logged).
s32 CheckGridBlock(u32 block, u32 size, u32 headerSize, u32 recordSize, u32 held, const char* what) {
  if (RecordBlockHolds(block, size, headerSize, what) == 0) return -1;
  const u32 added = ReadBlockLE16(block);
  if (RecordBlockHolds(block, size, headerSize + static_cast<u64>(added) * recordSize, what) == 0) return -1;
  if (held + added > kGridMaxCellItems) {
    zix::EntityLog().warn("{}: {} more for a cell of {} passes {}; the block is refused", what, added, held,
                          kGridMaxCellItems);
    return -1;
  }
  return static_cast<s32>(added);
}

struct GridSetEntry {
  u32 data;
  u32 size;
};

// The stored data and size of the set's entry with the key (taken to 16 bits); {0, 0} when absent.
GridSetEntry FindGridSetEntry(u32 pack, u32 key) {
  const s32 index = ResourcePack::FindKey(pack, key & 0xFFFF);
  if (index < 0) return {0, 0};
  const u32 i = static_cast<u32>(index);
  return {ResourcePack::GetEntryData(pack, i), ResourcePack::GetEntrySize(pack, i)};
}

void EmptyGridCell(GridCell& cell) {
  cell.itemCount = 0;
  cell.headerA = 0;
  cell.headerB = 0;
  cell.headerC = 0;
  cell.headerD = 0;
  FreeHeapBlock(cell.items, kHeapBlockArray);
  cell.items = 0;
}

void EmptyGridParamList(GridParamList& list) {
  list.recordCount = 0;
  list.header = 0;
  FreeHeapBlock(list.records, kHeapBlockArray);
  list.records = 0;
}

}  // namespace

u32 GetGridCell(u32 table, u32 row, u32 column) {
  if (table == 0 || row >= kGridRows || column >= kGridColumns) return 0;
  return table + offsetof(GridTable, cells) + (kGridColumns * row + column) * sizeof(GridCell);
}

u32 HasCellItem(u32 cell, u32 key) {
  return cell != 0 && FindGridItemIndex(guest::View<GridCell>(cell), key) >= 0 ? 1 : 0;
}

u32 CreateGridTable() {
  const u32 table = OperatorNew(sizeof(GridTable));
  if (table != 0) {
    std::memset(guest::HostAddress(table), 0, sizeof(GridTable));
    GridTableAt(table)->selectedRow = kGridNoSelectedRow;
  }
  *GridTableInstance = table;
  return table;
}

void LoadGridTable(u32 data, u32 size) {
  ThreadHeapScope heap(0);
  if (*GridTableInstance == 0 && CreateGridTable() == 0) {
    zix::EntityLog().warn("Grid table: no room for the table; the pack at {:#x} is not loaded", data);
    return;
  }
  GridTable::LoadPack(*GridTableInstance, data, size);
}

void GridTable::LoadPack(u32 table, u32 data, u32 size) {
  GridTable* t = GridTableAt(table);
  for (GridCell& cell : t->cells) EmptyGridCell(cell);
  for (GridParamList& list : t->paramLists) EmptyGridParamList(list);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  const u32 sets = ResourcePack::GetEntryCount(pack);
  for (u32 i = 0; i < sets; ++i) {
    LoadSet(table, ResourcePack::GetEntryData(pack, i), ResourcePack::GetEntrySize(pack, i));
  }
  t->loaded = 1;
  ResourcePack::Release(pack);
}

void GridTable::LoadSet(u32 table, u32 data, u32 size) {
  ThreadHeapScope heap(0);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  const u32 stride = *GridRowKeyStride;
  for (u32 r = 0; r < kGridRows; ++r) {
    for (u32 c = 0; c < kGridColumns; ++c) {
      const GridSetEntry items = FindGridSetEntry(pack, *GridItemKeyBase + r * stride + c);
      if (items.data != 0) AppendCellItems(GetGridCell(table, r, c), items.data, items.size);
    }
    for (u32 c = 0; c < kGridColumns; ++c) {
      const GridSetEntry params = FindGridSetEntry(pack, *GridParamKeyBase + r * stride + c);
      const u32 list = table + offsetof(GridTable, paramLists) + (kGridColumns * r + c) * sizeof(GridParamList);
      if (params.data != 0) AppendCellParams(list, params.data, params.size);
    }
  }
  const GridSetEntry blockSet = FindGridSetEntry(pack, *GridBlockKey);
  if (blockSet.data != 0) LoadBlocks(table + offsetof(GridTable, blocks), blockSet.data, blockSet.size);
  ResourcePack::Release(pack);
}

void GridTable::AppendCellItems(u32 cell, u32 block, u32 size) {
  if (cell == 0 || block == 0) return;
  ThreadHeapScope heap(0);
  GridCell* c = guest::View<GridCell>(cell);
  const u32 held = c->itemCount;
  const s32 added = CheckGridBlock(block, size, kGridItemBlockHeaderSize, sizeof(GridItem), held, "Grid item block");
  if (added < 0) return;
  const GridMerge merge = MergeGridRecords(c->items, held, block + kGridItemBlockHeaderSize, static_cast<u32>(added),
                                           sizeof(GridItem), "items");
  c->items = merge.array;
  if (!merge.done) return;
  c->itemCount = static_cast<u16>(held + static_cast<u32>(added));
  c->headerA = ReadBlockLE16(block + 2);
  c->headerB = ReadBlockLE16(block + 4);
  c->headerC = guest::Load8(block + 6);
  c->headerD = guest::Load8(block + 7);
  if (merge.array != 0) ConvertGridItems(merge.array + held * sizeof(GridItem), static_cast<u32>(added));
}

void GridTable::AppendCellParams(u32 list, u32 block, u32 size) {
  if (list == 0 || block == 0) return;
  ThreadHeapScope heap(0);
  GridParamList* l = guest::View<GridParamList>(list);
  const u32 held = l->recordCount;
  const s32 added =
      CheckGridBlock(block, size, kGridParamBlockHeaderSize, kGridItemParamsSize, held, "Grid parameter block");
  if (added < 0) return;
  const GridMerge merge = MergeGridRecords(l->records, held, block + kGridParamBlockHeaderSize,
                                           static_cast<u32>(added), kGridItemParamsSize, "parameter records");
  l->records = merge.array;
  if (!merge.done) return;
  l->recordCount = static_cast<u16>(held + static_cast<u32>(added));
  l->header = ReadBlockLE16(block + 2);
}

void GridTable::LoadBlocks(u32 blocks, u32 blockSet, u32 size) {
  if (RecordBlockHolds(blockSet, size, kGridBlockSetSize, "Grid block set") == 0) return;
  std::memset(guest::HostAddress(blocks), 0, kGridBlockSetSize);
  for (u32 w = 0; w < kGridBlockWords; ++w) {
    for (u32 k = 0; k < kGridBlockCount; ++k) {
      std::memcpy(guest::HostAddress(blocks + 4 * (kGridBlockWords * k + w)),
                  guest::HostAddress(blockSet + 4 * (kGridBlockCount * w + k)), 4);
    }
  }
}

void GridTable::Release(u32 table) {
  GridTable* t = GridTableAt(table);
  FreeHeapBlock(t->ownedBlock, kHeapBlockObject);
  t->ownedBlock = 0;
  ResetSelection(t);
  for (u32 i = kGridCellCount; i-- > 0;) EmptyGridParamList(t->paramLists[i]);
  for (u32 i = kGridCellCount; i-- > 0;) EmptyGridCell(t->cells[i]);
}

void GridTable::SelectCell(u32 table, s32 row, s32 column, s32 mode, s32 tag) {
  if (table == 0) return;
  GridTable* t = GridTableAt(table);
  if (t->selectedRow == row && t->selectedColumn == column && t->selectionMode == mode &&
      t->selectionTag == tag) {
    return;
  }
  ResetSelection(t);
  const GridCell* cell = GridCellAt(table, static_cast<u32>(row), static_cast<u32>(column));
  if (cell == nullptr || cell->itemCount == 0 || cell->items == 0) return;
  const u32 count = cell->itemCount;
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

s32 GridTable::GetSelectionMode(u32 table) { return table != 0 ? GridTableAt(table)->selectionMode.get() : 0; }

s32 GridTable::GetSelectionTag(u32 table) { return table != 0 ? GridTableAt(table)->selectionTag.get() : 0; }

u32 GridTable::GetSelectionCount(u32 table) { return table != 0 ? GridTableAt(table)->selectionCount.get() : 0u; }

u32 GridTable::GetSelectedKey(u32 table, u32 i) {
  if (table == 0) return 0;
  const GridTable* t = GridTableAt(table);
  if (i >= t->selectionCount || i >= kGridSelectionCapacity) return 0;
  return t->selection[i].key;
}

u32 GridTable::GetItemKey(u32 table, u32 row, u32 column, u32 k) {
  const GridCell* cell = GridCellAt(table, row, column);
  if (cell == nullptr || cell->items == 0 || k >= cell->itemCount) return 0;
  return guest::View<GridItem>(cell->items + k * sizeof(GridItem))->key;
}

u32 GridTable::GetItemIndex(u32 table, u32 row, u32 column, u32 key) {
  const s32 index = FindGridItemIndex(GridCellAt(table, row, column), key);
  return index >= 0 ? static_cast<u32>(index) : 0;
}

u32 GridTable::FindCellItem(u32 cell, u32 key) {
  if (cell == 0) return 0;
  const GridCell* c = guest::View<GridCell>(cell);
  if (c->items == 0) return 0;
  const s32 index = FindGridItemIndex(c, key);
  return c->items + static_cast<u32>(index >= 0 ? index : 0) * sizeof(GridItem);
}

// Without a table the look-ups find nothing (the callers take their table from the assembler,
// which answers 0 until it is set up).
u32 GridTable::FindItem(u32 table, u32 row, u32 column, u32 key) {
  return FindCellItem(GetGridCell(table, row, column), key);
}

u32 GridTable::FindSelectedColumnItem(u32 table, u32 row, u32 key) {
  if (table == 0) return 0;
  return FindItem(table, row, static_cast<u32>(GridTableAt(table)->selectedColumn), key);
}

u32 GridTable::HasItem(u32 table, u32 row, u32 column, u32 key) {
  return HasCellItem(GetGridCell(table, row, column), key);
}

u32 GridTable::GetParamCount(u32 table, u32 row, u32 column) {
  const GridParamList* list = GridParamListAt(table, row, column);
  return list != nullptr ? list->recordCount.get() : 0u;
}

// The list's count bounds the index: a loaded cell may list fewer parameter records than items,
// and the record past the end is not the item's.
u32 GridTable::GetItemParams(u32 table, u32 row, u32 column, u32 key) {
  const GridParamList* list = GridParamListAt(table, row, column);
  if (list == nullptr) return 0;
  const u32 k = GetItemIndex(table, row, column, key);
  if (list->records == 0 || k >= list->recordCount) return 0;
  return list->records + k * kGridItemParamsSize;
}

u32 GridTable::GetSelectedColumnParams(u32 table, u32 row, u32 key) {
  if (table == 0) return 0;
  return GetItemParams(table, row, static_cast<u32>(GridTableAt(table)->selectedColumn), key);
}

u32 GridTable::GetItemRecord(u32 table, u32 row, u32 column, u32 key) {
  if (GetGridCell(table, row, column) == 0) return 0;
  const u32 cell = GetRowColumnCell(GetTuningRowColumnTable(), static_cast<s32>(row), static_cast<s32>(column));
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

GUEST_FUNCTION(0x82092948, GridTable::FindSelectedColumnItem);
GUEST_FUNCTION(0x820925A8, GridTable::GetSelectedColumnRecord);
GUEST_FUNCTION(0x82092970, GridTable::FindItem);
GUEST_FUNCTION_AUTO(LoadGridTable);

}  // namespace game
