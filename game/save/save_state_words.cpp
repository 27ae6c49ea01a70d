#include "game/save/save_state_words.h"

#include <cstddef>

#include "game/flow/flow_object_base.h"
#include "game/save/progress_model.h"
#include "game/screens/flow_object_activation.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Saving is allowed wherever the game offers it.
GUEST_CONST(be<u32>, SavePermitted, guest::kDataSegment, 1u);
GUEST_GLOBAL(be<u32>, CurrentSaveEntry, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, ProgressRecordTable, guest::kDataSegment);

void SetSaveBlockWord4FromFlag(u32 flag) { SaveDataA->words[1] = guest::Load32(flag) != 0 ? 1u : 0u; }

u32 FetchCurrentSaveEntry(u32 out) {
  if (out == 0) return 0;
  guest::Store32(out, *CurrentSaveEntry);
  return 1;
}

u32 GetSavePresentByte() { return guest::Load8(GetSaveDataExtra() + kSavePresentByteOffset); }

void SetSavePresentByte(u32 value) { guest::Store8(GetSaveDataExtra() + kSavePresentByteOffset, static_cast<u8>(value)); }

void RebuildProgressTables() {
  const u32 table = *ProgressRecordTable;
  if (table == 0 || GetSavePresentByte() == 0) return;
  for (u32 r = 0; r < kProgressRecordCount; ++r) {
    const u32 record = table + r * kProgressRecordBytes;
    // Eleven groups of four halves: the first two free (0xFFFF), the last two 0.
    for (u32 g = 0; g < 11; ++g) {
      guest::Store16(record + 8 * g, 0xFFFF);
      guest::Store16(record + 8 * g + 2, 0xFFFF);
      guest::Store16(record + 8 * g + 4, 0);
      guest::Store16(record + 8 * g + 6, 0);
    }
  }
}

void StartFlowObjectKind6(u32 flow) {
  ActivateFlowObject(flow);
  guest::View<FlowObjectBase>(flow)->taskType = kProgressLoadTaskType;
}

GUEST_FUNCTION_AUTO(RebuildProgressTables);

}  // namespace game
