// The row-column record table: two rows of eleven columns, each cell a counted array of 196-byte
// records. A record is found by (row, column, key): the grid table, laid out the same way,
// resolves the key to an item index, and that index selects the record in the cell. Columns 1 to
// 10 are the ten level columns of the ten-level table. The table lives in the tuning tables.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kRowColumnRecordSize = 196;

struct RowColumnEntry12 {
  /*0x00*/ be<u16> values[5];
  /*0x0A*/ u8 bytes[2];
};
GUEST_SIZE(RowColumnEntry12, 12);

// The first 40 bytes are the record's fields by kind 0..23 (the kind of a field is the index of the
// level value field it feeds).
struct RowColumnRecord {
  /*0x00*/ be<s16> kind0;
  /*0x02*/ be<s16> kind1;
  /*0x04*/ be<s16> kind3;
  /*0x06*/ be<s16> kind4;
  /*0x08*/ be<s16> kind5;
  /*0x0A*/ s8 kind2;
  /*0x0B*/ s8 kind6;
  /*0x0C*/ be<s16> kind7;
  /*0x0E*/ s8 kind8;
  /*0x0F*/ s8 kind9;
  /*0x10*/ s8 kind10;
  /*0x11*/ u8 rankIndex;  // kind 11: the grade 0..4 and rank index
  /*0x12*/ be<s16> kind12to18[7];
  /*0x20*/ u8 factorColumn;  // kind 20
  /*0x21*/ u8 kind21;        // the alternate flag of column 10
  /*0x22*/ u8 kind22;
  /*0x23*/ u8 kind23;
  /*0x24*/ be<s32> levelFactorBase;  // kind 19
  /*0x28*/ u8 requirementCode;       // 0: none; else the level whose countdown must have run out
  /*0x29*/ u8 requirementLevels[5];  // level k: progress value k - 1 must reach it
  /*0x2E*/ u8 pad_2E[2];
  /*0x30*/ u8 contentBacked;  // 1: the item comes with additional content
  /*0x31*/ u8 pad_31[3];
  /*0x34*/ RowColumnEntry12 entriesA[4];
  /*0x64*/ RowColumnEntry12 entriesB[4];
  /*0x94*/ RowColumnEntry12 entriesC[4];
};
GUEST_OFFSET(RowColumnRecord, rankIndex, 17);
GUEST_OFFSET(RowColumnRecord, factorColumn, 32);
GUEST_OFFSET(RowColumnRecord, levelFactorBase, 36);
GUEST_OFFSET(RowColumnRecord, requirementCode, 40);
GUEST_OFFSET(RowColumnRecord, contentBacked, 48);
GUEST_OFFSET(RowColumnRecord, entriesA, 52);
GUEST_SIZE(RowColumnRecord, kRowColumnRecordSize);

struct RowColumnCell {
  /*0x00*/ be<u32> reserved;
  /*0x04*/ be<s32> count;
  /*0x08*/ be<u32> records;  // the cell's first RowColumnRecord
  /*0x0C*/ be<u32> reserved2;
};
GUEST_SIZE(RowColumnCell, 16);

struct RowColumnRecordTable {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ RowColumnCell cells[22];  // row-major, row 0 columns 0..10 first
};
GUEST_SIZE(RowColumnRecordTable, 356);

// Cell (row, column); 0 for a column outside 0..10 or without a table. Callers pass row 0 or 1.
u32 GetRowColumnCell(u32 table, s32 row, s32 column);
// The record of the key's item in cell (row, column), or 0: the grid answers index 0 for a key it
// does not hold, so such a key gives the cell's first record when the cell is not empty.
u32 GetRowColumnEntry(u32 table, s32 row, s32 column, u32 key);
// Field `kind` (0..23) of that record, sign-extended: 16-bit fields and the signed bytes of kinds
// 2, 6, 8, 9 and 10 as signed values, the bytes of kinds 11 and 20..23 unsigned, kind 19 the word.
// 0 without a record or for a kind of 24 or more.
s32 GetRowColumnEntryField(u32 table, s32 row, s32 column, u32 key, u32 kind);

// Ranks of the rank indices 0..255 (game data; all 0 until it installs them).
extern guest::Constant<be<s32>[256]> RecordRankValues;

// -1, 0 or 1 as the rank of the record's rank index is below, equal to or above the rank of
// `rankIndex`.
s32 CompareRecordRank(u32 record, u32 rankIndex);

}  // namespace game
