#include "game/render/startup/record_index_map.h"

#include "game/app/game_instance.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SlotList12Instance, guest::kDataSegment);

namespace {
constexpr u32 kParticipantRecords[kParticipantSlotCount] = {0, 1, 2, 3, 4, 5, 30, 31, 32};
}  // namespace

void FillParticipantIndices(u32 map) {
  for (u32 k = 0; k < kParticipantSlotCount; ++k) guest::Store32(map + 4 * k, kParticipantRecords[k]);
}

s32 MapIndexThroughRecordTable(u32 k) {
  const u32 list = *SlotList12Instance;
  if (list != 0 && guest::View<SlotList12>(list)->flag != 0) return static_cast<s32>(k);
  // The slot record table is not part of this program yet: no slot names a record.
  return -1;
}

u32 GetGameInstanceRecordCopy(s32 index) {
  const u32 instance = GetGameInstance();
  if (instance == 0) return 0;
  return EntryRecordBanks::GetSavedRecord(instance + offsetof(GameInstance, records), index);
}

}  // namespace game
