// The build records of the current session set-up: nine records in the save slots' layout, each
// with a rating, filled from a save slot, a fixed roster id or an explicit record by the set-up
// commit and read by the entity builders and the item screens.
#pragma once

#include "game/save/progress_model.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kBuildRecordCount = 9;

struct BuildRecord {
  /*0x000*/ SaveSlot record;
  /*0x2F0*/ be<u32> rating;
};
GUEST_SIZE(BuildRecord, 756);

struct BuildRecordTable {
  /*0x00*/ be<u32> records;  // array block of nine BuildRecords, 0 when it could not be made

  static u32 Create(u32 table);
  static void Release(u32 table);
};
GUEST_SIZE(BuildRecordTable, 4);

// {sourceId, recordRef}: a non-zero recordRef names a 752-byte record to copy; otherwise sourceId
// is a save slot (0..6) or a fixed roster id.
struct BuildSource {
  /*0x00*/ be<u32> sourceId;
  /*0x04*/ be<u32> recordRef;
};
GUEST_SIZE(BuildSource, 8);

// The start-up singleton, 0 while there is none.
extern guest::Global<be<u32>> BuildRecordTableInstance;

// Record i (0..8) of the table and its parts; 0 (logged) for a missing table or array or an index
// past the nine.
u32 GetBuildRecord(u32 table, u32 i);
u32 GetBuildRecordPartIds(u32 table, u32 i);
u32 GetBuildRecordSourceId(u32 table, u32 i);
// Fills `record` from the source and rates it; answers 1.
u32 FillBuildRecord(u32 record, u32 source);
// Fills record i from {id, ref} with its value bytes in steps of 5 (0..19); answers 1.
u32 BuildSlotRecord(u32 table, u32 i, u32 sourceId, u32 recordRef);

// The start-up creator and its teardown.
void CreateBuildRecordTable();
void DestroyBuildRecordTable();

}  // namespace game
