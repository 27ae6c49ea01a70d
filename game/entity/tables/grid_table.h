// The grid table: the program-wide catalogue of selectable items, in 2 rows of 11 columns of
// cells. A cell lists 60-byte items keyed by a 16-bit key; the table also keeps one selection, the
// filtered item list of the cell selected last, which the menus walk entry by entry. Item k of
// cell (row, column) and record k of the same cell of the row-column record table describe the
// same thing. The table is loaded with its own issue; until then its global word is 0.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kGridRows = 2;
inline constexpr u32 kGridColumns = 11;
inline constexpr u32 kGridSelectionCapacity = 768;
inline constexpr s32 kGridNoSelectedRow = 2;
// The selection mode that lists every item, the unlisted ones included.
inline constexpr s32 kGridListEveryItem = 2;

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
GUEST_OFFSET(GridItem, nameId, 52);
GUEST_SIZE(GridItem, 60);

struct GridCell {
  /*0x00*/ be<u16> itemCount;
  /*0x02*/ be<u16> headerA;
  /*0x04*/ be<u16> headerB;
  /*0x06*/ u8 headerC;
  /*0x07*/ u8 headerD;
  /*0x08*/ be<u32> items;  // itemCount GridItems, 0 when none
};
GUEST_SIZE(GridCell, 12);

struct GridParamList {
  /*0x00*/ be<u16> recordCount;
  /*0x02*/ be<u16> header;
  /*0x04*/ be<u32> records;  // recordCount 40-byte records, 0 when none
};
GUEST_SIZE(GridParamList, 8);

struct GridSelectionEntry {
  /*0x00*/ be<u32> itemIndex;  // within the selected cell
  /*0x04*/ be<u32> key;
};
GUEST_SIZE(GridSelectionEntry, 8);

struct GridTable {
  /*0x0000*/ be<u32> loaded;
  /*0x0004*/ be<u32> ownedBlock;
  /*0x0008*/ GridCell cells[kGridRows * kGridColumns];  // cell (r, c) is 11 r + c
  /*0x0110*/ GridParamList paramLists[kGridRows * kGridColumns];
  /*0x01C0*/ be<s32> selectedRow;  // 2: no selection
  /*0x01C4*/ be<s32> selectedColumn;
  /*0x01C8*/ be<s32> selectionMode;
  /*0x01CC*/ be<s32> selectionTag;
  /*0x01D0*/ be<u32> selectionCount;
  /*0x01D4*/ GridSelectionEntry selection[kGridSelectionCapacity];
  /*0x19D4*/ be<u32> blocks[6][10];

  // Builds the selection of cell (row, column): every item in mode 2, the listed ones otherwise.
  // The same four arguments as the standing selection keep it.
  static void SelectCell(u32 table, s32 row, s32 column, s32 mode, s32 tag);
  static u32 GetSelectionCount(u32 table);
  // Key of selection entry i; 0 when the selection is empty.
  static u32 GetSelectedKey(u32 table, u32 i);
  // Index of the cell's first item with the key; 0 when there is none or the cell is empty.
  static u32 GetItemIndex(u32 table, u32 row, u32 column, u32 key);
  // The cell's item with the key, else its first item; 0 when the cell has no items.
  static u32 FindCellItem(u32 cell, u32 key);
  static u32 FindItem(u32 table, u32 row, u32 column, u32 key);
  // As FindItem in the selected column.
  static u32 FindSelectedColumnItem(u32 table, u32 row, u32 key);
  // 1 when cell (row, column) holds an item with the key.
  static u32 HasItem(u32 table, u32 row, u32 column, u32 key);
  // The 40-byte parameters of the key's item (GetItemIndex) in cell (row, column); 0 when the
  // cell's parameter list holds no record of that index.
  static u32 GetItemParams(u32 table, u32 row, u32 column, u32 key);
  static u32 GetSelectedColumnParams(u32 table, u32 row, u32 key);
  // The row-column record of the key's item: record GetItemIndex of the record table's cell, or
  // 0 when that cell holds fewer records (or there is no record table).
  static u32 GetItemRecord(u32 table, u32 row, u32 column, u32 key);
  static u32 GetSelectedColumnRecord(u32 table, u32 row, u32 key);
};
GUEST_OFFSET(GridTable, paramLists, 0x110);
GUEST_OFFSET(GridTable, selectedRow, 0x1C0);
GUEST_OFFSET(GridTable, selectionCount, 464);
GUEST_OFFSET(GridTable, selection, 0x1D4);
GUEST_SIZE(GridTable, 0x1AC4);

inline constexpr u32 kGridItemParamsSize = 40;

// The grid table, 0 until it is loaded.
extern guest::Global<be<u32>> GridTableInstance;

// Address of cell (row, column); callers pass row 0..1 and column 0..10.
u32 GetGridCell(u32 table, u32 row, u32 column);

}  // namespace game
