// The game record tables as the start-up reads them: an array of twelve-byte entries, each
// pointing to a record whose first word is the value the start-up copies into the global game
// record. The tables arrive with the game's record data; without them nothing is copied.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GameRecordEntry {
  /*0x00*/ be<u32> record;  // a record whose first word is the entry's value, or 0
  /*0x04*/ be<u32> words[2];
};
GUEST_SIZE(GameRecordEntry, 12);

struct GameRecordTables {
  /*0x00*/ be<u32> entryCount;
  /*0x04*/ be<u32> entries;  // GameRecordEntry array
};
GUEST_SIZE(GameRecordTables, 8);

extern guest::Global<be<u32>> GameRecordTablesPtr;

// The value of entry `index`; false (nothing read) without tables, for an index past the entries
// or an entry without a record.
bool ReadGameRecordEntryValue(u32 index, u32* value);

}  // namespace game
