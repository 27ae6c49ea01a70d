// The participant index map of a session: the game instance records of the nine participant slots
// and the mapping of a slot index to the record its parameters name.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kParticipantSlotCount = 9;

struct SlotList12 {
  /*0x00*/ be<u32> flag;  // non-zero: slot indices map to themselves
  /*0x04*/ be<s32> slots[12];
};
GUEST_SIZE(SlotList12, 52);

// The list, 0 while there is none.
extern guest::Global<be<u32>> SlotList12Instance;

// Writes 0, 1, 2, 3, 4, 5, 30, 31, 32.
void FillParticipantIndices(u32 map);
// k while the list's flag is set; otherwise the record the slot record table names, -1 for none
// (and always -1 without that table).
s32 MapIndexThroughRecordTable(u32 k);
// Record `index` (0..32) of the game instance's second copy of its entry records; 0 otherwise.
u32 GetGameInstanceRecordCopy(s32 index);

}  // namespace game
