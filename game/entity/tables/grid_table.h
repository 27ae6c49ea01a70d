// The grid table: the program-wide catalogue of selectable items, in 2 rows of 11 columns of
// cells. A cell lists 60-byte items keyed by a 16-bit key beside a list of 40-byte parameter
// records; the table also keeps six 40-byte blocks and one selection, the filtered item list of
// the cell selected last, which the menus walk entry by entry. Item k of cell (row, column) and
// record k of the same cell of the row-column record table describe the same thing.
//
// The table is made by its first load and filled from a two-level pack: every entry of the load
// block is a set, itself a pack whose entries, keyed by row and column, are appended to the cells
// (so sets accumulate in pack order). Each load replaces the whole content. Blocks are
// little-endian and checked against their entry's size: a block that does not hold what it
// announces is refused (logged) and the cell keeps what it had.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kGridRows = 2;
inline constexpr u32 kGridColumns = 11;
inline constexpr u32 kGridCellCount = kGridRows * kGridColumns;
inline constexpr u32 kGridSelectionCapacity = 768;
inline constexpr s32 kGridNoSelectedRow = 2;
// The selection mode that lists every item, the unlisted ones included.
inline constexpr s32 kGridListEveryItem = 2;
inline constexpr u32 kGridBlockCount = 6;
inline constexpr u32 kGridBlockWords = 10;

struct GridItem {
  /*0x00*/ u8 pad_00[12];
  /*0x0C*/ be<u16> key;
  /*0x0E*/ be<u16> values[7];
  /*0x1C*/ u8 bytes[15];
  /*0x2B*/ u8 unlisted;  // 1: listed only by a selection of mode 2
  /*0x2C*/ u8 pad_2C[2];
  /*0x2E*/ be<u16> values2[3];
  /*0x34*/ be<u32> nameId;         // string id of the item's name
  /*0x38*/ be<u32> descriptionId;  // string id of its description (the help line)
};
GUEST_OFFSET(GridItem, key, 12);
GUEST_OFFSET(GridItem, unlisted, 43);
GUEST_OFFSET(GridItem, values2, 46);
GUEST_OFFSET(GridItem, nameId, 52);
GUEST_OFFSET(GridItem, descriptionId, 56);
GUEST_SIZE(GridItem, 60);

struct GridCell {
  /*0x00*/ be<u16> itemCount;
  // Copied from the last item block appended; not interpreted here.
  /*0x02*/ be<u16> headerA;
  /*0x04*/ be<u16> headerB;
  /*0x06*/ u8 headerC;
  /*0x07*/ u8 headerD;
  /*0x08*/ be<u32> items;  // itemCount GridItems (an array block), 0 when none
};
GUEST_SIZE(GridCell, 12);

struct GridParamList {
  /*0x00*/ be<u16> recordCount;
  /*0x02*/ be<u16> header;   // copied from the last parameter block; not interpreted here
  /*0x04*/ be<u32> records;  // recordCount 40-byte records (an array block), 0 when none
};
GUEST_SIZE(GridParamList, 8);

struct GridSelectionEntry {
  /*0x00*/ be<u32> itemIndex;  // within the selected cell
  /*0x04*/ be<u32> key;
};
GUEST_SIZE(GridSelectionEntry, 8);

struct GridTable {
  /*0x0000*/ be<u32> loaded;      // 1 once a load has run
  /*0x0004*/ be<u32> ownedBlock;  // freed by Release
  /*0x0008*/ GridCell cells[kGridCellCount];  // cell (r, c) is 11 r + c
  /*0x0110*/ GridParamList paramLists[kGridCellCount];
  /*0x01C0*/ be<s32> selectedRow;  // 2: no selection
  /*0x01C4*/ be<s32> selectedColumn;
  /*0x01C8*/ be<s32> selectionMode;
  /*0x01CC*/ be<s32> selectionTag;  // the caller's value stored with the selection
  /*0x01D0*/ be<u32> selectionCount;
  /*0x01D4*/ GridSelectionEntry selection[kGridSelectionCapacity];
  /*0x19D4*/ be<u32> blocks[kGridBlockCount][kGridBlockWords];  // as loaded

  // Empties every cell and parameter list and appends the sets of the load block (a pack; data
  // without the "PACH" bytes is one set). The selection stands.
  static void LoadPack(u32 table, u32 data, u32 size);
  // Appends one set (a pack of item, parameter and block entries) to the cells.
  static void LoadSet(u32 table, u32 data, u32 size);
  // Appends the `size`-byte item block at `block` to the cell: a count, four header values, then
  // the items, whose multi-byte fields are converted from little-endian. A block shorter than its
  // items, or a merge above 65,535 items, is refused; without room the cell keeps its items.
  static void AppendCellItems(u32 cell, u32 block, u32 size);
  // The same for a parameter block (a count, a header, 40-byte records taken as stored).
  static void AppendCellParams(u32 list, u32 block, u32 size);
  // The six blocks from a 240-byte block set (word 6 w + k is word w of block k), as stored.
  static void LoadBlocks(u32 blocks, u32 blockSet, u32 size);
  // Frees every array and the owned block and resets the selection; the table stays.
  static void Release(u32 table);

  // Builds the selection of cell (row, column): every item in mode 2, the listed ones otherwise,
  // at most 768. The same four arguments as the standing selection keep it; an empty cell leaves
  // no selection (and the tag as it was).
  static void SelectCell(u32 table, s32 row, s32 column, s32 mode, s32 tag);
  static s32 GetSelectionMode(u32 table);
  static s32 GetSelectionTag(u32 table);
  static u32 GetSelectionCount(u32 table);
  // Key of selection entry i; 0 when the selection holds no entry i.
  static u32 GetSelectedKey(u32 table, u32 i);

  // Rows outside 0..1 and columns outside 0..10 answer as an empty cell in every look-up.
  // Key of item k of the cell; 0 when the cell holds no item k.
  static u32 GetItemKey(u32 table, u32 row, u32 column, u32 k);
  // Index of the cell's first item with the key; 0 when there is none or the cell is empty, so a
  // missing key stands for the first item.
  static u32 GetItemIndex(u32 table, u32 row, u32 column, u32 key);
  // The cell's item with the key, else its first item; 0 when the cell has no items.
  static u32 FindCellItem(u32 cell, u32 key);
  static u32 FindItem(u32 table, u32 row, u32 column, u32 key);
  // As FindItem in the selected column.
  static u32 FindSelectedColumnItem(u32 table, u32 row, u32 key);
  // 1 when cell (row, column) holds an item with the key.
  static u32 HasItem(u32 table, u32 row, u32 column, u32 key);
  static u32 GetParamCount(u32 table, u32 row, u32 column);
  // The 40-byte parameters of the key's item (GetItemIndex) in cell (row, column); 0 when the
  // cell's parameter list holds no record of that index.
  static u32 GetItemParams(u32 table, u32 row, u32 column, u32 key);
  static u32 GetSelectedColumnParams(u32 table, u32 row, u32 key);
  // The row-column record of the key's item: record GetItemIndex of the record table's cell, or
  // 0 when that cell holds fewer records (or there is no record table).
  static u32 GetItemRecord(u32 table, u32 row, u32 column, u32 key);
  static u32 GetSelectedColumnRecord(u32 table, u32 row, u32 key);
};
GUEST_OFFSET(GridTable, cells, 8);
GUEST_OFFSET(GridTable, paramLists, 272);
GUEST_OFFSET(GridTable, selectedRow, 448);
GUEST_OFFSET(GridTable, selectionCount, 464);
GUEST_OFFSET(GridTable, selection, 468);
GUEST_OFFSET(GridTable, blocks, 6612);
GUEST_SIZE(GridTable, 6852);

inline constexpr u32 kGridItemParamsSize = 40;

// The grid table, 0 until the first load makes it.
extern guest::Global<be<u32>> GridTableInstance;

// The keys of a set's entries: the item block of cell (r, c) is entry
// GridItemKeyBase + r x GridRowKeyStride + c, its parameter block
// GridParamKeyBase + r x GridRowKeyStride + c; the six blocks are entry GridBlockKey.
// Their values (the data files' keys; see grid_table.cpp).
inline constexpr u32 kGridItemKeyBaseValue = 1000;
inline constexpr u32 kGridParamKeyBaseValue = 2000;
inline constexpr u32 kGridRowKeyStrideValue = 100;
inline constexpr u32 kGridBlockKeyValue = 3000;
extern guest::Constant<be<u32>> GridItemKeyBase;
extern guest::Constant<be<u32>> GridParamKeyBase;
extern guest::Constant<be<u32>> GridRowKeyStride;
extern guest::Constant<be<u32>> GridBlockKey;

// Makes an empty table (no selection) in the current heap and publishes it; 0 without room.
u32 CreateGridTable();
// The load callback of the grid pack: in heap 0, makes the table when there is none, then
// LoadPack. Without room for the table nothing is loaded (logged).
void LoadGridTable(u32 data, u32 size);

// Address of cell (row, column); 0 for a row outside 0..1, a column outside 0..10 or no table.
u32 GetGridCell(u32 table, u32 row, u32 column);
// 1 when the cell holds an item with the key.
u32 HasCellItem(u32 cell, u32 key);

}  // namespace game
