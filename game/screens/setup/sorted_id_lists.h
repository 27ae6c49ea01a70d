// Lists of record ids that the set-up screens show in display order: the selectable participants
// and the save slots in use, filtered by the flags of the ids' records, each id marked unlocked or
// shown-but-locked, and sorted by the records' display key. The same layout is a set-up's list of
// allowed ids.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kIdListCapacity = 225;

struct IdList {
  /*0x000*/ be<s32> count;
  /*0x004*/ be<u32> ids[kIdListCapacity];
  /*0x388*/ be<u32> flags[kIdListCapacity];  // 1 unlocked, 0 shown but locked
};
GUEST_OFFSET(IdList, flags, 0x388);
GUEST_SIZE(IdList, 1804);

// The participants of the ordered id table; `extended` scans its longer range.
void BuildParticipantIdList(u32 list, u32 extended);
// The save slots (ids 0..6) in use.
void BuildSaveSlotIdList(u32 list);
void MakeSingleIdList(u32 list, u32 id);

}  // namespace game
