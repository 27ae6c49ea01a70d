// Moves the saved parts of a live record to and from a 752-byte SaveSlot. Neither routine looks at
// the data; they copy fixed ranges:
//   slot 0-551   <-> live 0-551 (two blocks of 420 and 132 bytes)
//   slot 568     <-> live 1552 (after 1,000 bytes that are not saved)
//   slot 569-635 <-> live 1553-1619
//   slot 636-639 <-> live 1620-1623 (a word)
// Slot bytes 552-567 and 640-751 are neither read nor written.
#pragma once

#include "game/save/progress_model.h"
#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kLiveSaveRecordSize = 1624;

void SaveSlotFromLive(u32 slot, u32 live);
void LiveFromSaveSlot(u32 slot, u32 live);

}  // namespace game
