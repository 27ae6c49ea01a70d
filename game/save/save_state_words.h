// The save data's state words that the flow objects' activation reads and writes beyond the
// progress model's own: block B's save-present byte, the program's save-permitted constant and the
// save-entry list's current entry; and the start of the progress load on a flow object.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Block B's byte that is non-zero while saved progress is present: the save task sets it just
// before it writes a new save (so every stored image carries 1) and clears it when the write fails.
inline constexpr u32 kSavePresentByteOffset = 2367;
// The task type of the start-up progress load.
inline constexpr u32 kProgressLoadTaskType = 6;

// Non-zero: the game may save (the save-pending word of block A follows it).
extern guest::Constant<be<u32>> SavePermitted;
// The save-entry list's current entry, 0 when there is none; its first word points to the record
// whose first word is the entry marker.
extern guest::Global<be<u32>> CurrentSaveEntry;

// With `out` non-zero: stores the current entry there and answers 1; else 0.
u32 FetchCurrentSaveEntry(u32 out);
u32 GetSavePresentByte();
void SetSavePresentByte(u32 value);
// Activates `flow` (ActivateFlowObject) and posts the progress load on it.
void StartFlowObjectKind6(u32 flow);

}  // namespace game
