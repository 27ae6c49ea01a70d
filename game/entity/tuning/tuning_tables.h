// The tuning tables: the one object that holds the game's numeric tuning tables, loaded from a
// keyed pack, and embeds the row-column record table. Its creation and loading come with its own
// issue; until then the global word is 0 and every look-up here answers as for a missing object.
// The layout is given as far as the embedded value-profile table.
#pragma once

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tables/value_profile_table.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// A counted table: {lead word, count, records}; a count of 0 or less holds no records.
struct TuningTable {
  /*0x00*/ be<u32> leadWord;
  /*0x04*/ be<s32> count;
  /*0x08*/ be<u32> records;
};
GUEST_SIZE(TuningTable, 12);

struct TuningList {
  /*0x00*/ be<u32> count;
  /*0x04*/ be<u32> records;
};
GUEST_SIZE(TuningList, 8);

struct TuningTables {
  /*0x000*/ be<u32> table0;
  /*0x004*/ u8 rawBlocks[4][400];
  /*0x644*/ be<u32> table10;  // 40-byte level rows, read one-based
  /*0x648*/ be<u32> table11;  // 80-byte grade records, searched by threshold
  /*0x64C*/ be<u32> table12;
  /*0x650*/ be<u32> table13;
  /*0x654*/ be<u32> table14;
  /*0x658*/ be<u32> table15;
  /*0x65C*/ be<u32> embeddedTableA[2];
  /*0x664*/ be<u32> list16;
  /*0x668*/ be<u32> table17;  // ratio-A ranges, 28 bytes each
  /*0x66C*/ be<u32> table18;  // ratio-B ranges, 24 bytes each
  /*0x670*/ be<u32> list19;
  /*0x674*/ be<u32> table20to26[7];
  /*0x690*/ be<u32> block27;
  /*0x694*/ be<u32> table28;
  /*0x698*/ be<u32> pairTables29;
  /*0x69C*/ be<u32> table31;
  /*0x6A0*/ RowColumnRecordTable rowColumnTable;
  /*0x804*/ IdListSet idListSet;  // the default parts of each entity key
  /*0x828*/ RecordArray noticeTable;    // 12-byte records
  /*0x834*/ RecordArray valueProfiles;  // ValueProfiles
  // Table F follows; it comes with the object's issue.
};
GUEST_OFFSET(TuningTables, table10, 0x644);
GUEST_OFFSET(TuningTables, table17, 0x668);
GUEST_OFFSET(TuningTables, rowColumnTable, 0x6A0);
GUEST_OFFSET(TuningTables, idListSet, 0x804);
GUEST_OFFSET(TuningTables, noticeTable, 0x828);
GUEST_OFFSET(TuningTables, valueProfiles, 0x834);

// The tuning tables, 0 while there are none.
extern guest::Global<be<u32>> TuningTablesInstance;

// The embedded row-column record table, 0 without the tuning tables.
u32 GetTuningRowColumnTable();
// The embedded id-list set, 0 without the tuning tables.
u32 GetTuningIdListSet();
// The embedded notice table, 0 without the tuning tables.
u32 GetTuningNoticeTable();
// The load callbacks of the embedded blocks: each loads its block, nothing without the tables.
void LoadTuningIdLists(u32 data, u32 size);
void LoadTuningNotices(u32 data, u32 size);
void LoadTuningValueProfiles(u32 data, u32 size);
// The embedded value-profile table, 0 without the tuning tables.
u32 GetTuningValueProfiles();
// Record max(index - 1, 0) of table10 (40-byte records); the count is not consulted.
u32 GetOneBasedEntry40(u32 tables, s32 index);
// The first record of table11 whose threshold (its first s32) is at least the level clamped to
// 0..100; 0 when there is none or the table is missing or empty.
u32 FindEntryAtOrAbove80(u32 tables, s32 level);

}  // namespace game
