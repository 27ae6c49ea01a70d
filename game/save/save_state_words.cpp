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

u32 FetchCurrentSaveEntry(u32 out) {
  if (out == 0) return 0;
  guest::Store32(out, *CurrentSaveEntry);
  return 1;
}

u32 GetSavePresentByte() { return guest::Load8(GetSaveDataExtra() + kSavePresentByteOffset); }

void SetSavePresentByte(u32 value) { guest::Store8(GetSaveDataExtra() + kSavePresentByteOffset, static_cast<u8>(value)); }

void StartFlowObjectKind6(u32 flow) {
  ActivateFlowObject(flow);
  guest::View<FlowObjectBase>(flow)->taskType = kProgressLoadTaskType;
}

}  // namespace game
