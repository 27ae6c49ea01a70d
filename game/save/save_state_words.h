// The save data's state words that the flow objects' activation reads and writes: the save-pending
// words of blocks A and B, block B's save-present byte, the program's save-permitted constant and
// the save-entry list's current entry; and the two progress operations the start-up runs (the
// progress tables' rebuild and the start of the progress load on a flow object).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Block B's byte that is non-zero while saved progress is present.
inline constexpr u32 kSavePresentByteOffset = 2367;
// The task type of the start-up progress load.
inline constexpr u32 kProgressLoadTaskType = 6;
inline constexpr u32 kProgressRecordCount = 175;
inline constexpr u32 kProgressRecordBytes = 88;

// Non-zero: the game may save (the save-pending word of block A follows it).
extern guest::Constant<be<u32>> SavePermitted;
// The save-entry list's current entry, 0 when there is none; its first word points to the record
// whose first word is the entry marker.
extern guest::Global<be<u32>> CurrentSaveEntry;
// The 175 progress records, 0 until the save data makes them.
extern guest::Global<be<u32>> ProgressRecordTable;

// Block A's save-pending word := 1 when the word at `flag` is non-zero, else 0.
void SetSaveBlockWord4FromFlag(u32 flag);
// With `out` non-zero: stores the current entry there and answers 1; else 0.
u32 FetchCurrentSaveEntry(u32 out);
u32 GetSavePresentByte();
void SetSavePresentByte(u32 value);
// When progress records exist and save data is present: every record back to its empty form.
// The refill from the id and row-column tables runs once the save data's tables are loaded.
void RebuildProgressTables();
// Activates `flow` (ActivateFlowObject) and posts the progress load on it.
void StartFlowObjectKind6(u32 flow);

}  // namespace game
