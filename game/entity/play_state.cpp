#include "game/entity/play_state.h"

#include <limits>

#include "game/app/game_instance.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(PlayStateGlobals, PlayState, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[kEntitySlotCount], EntitySlotTable, 0x8247C7E4);
GUEST_GLOBAL(u8, RandomByteCursor, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RecordStreamReady, guest::kDataSegment);

void ResetPlayStateGlobals() {
  PlayStateGlobals* p = PlayState.ptr();
  p->counterA = 0;
  p->counterB = 0;
  p->counterC = 0;
  p->deferredFlagRequest = -1;
  p->switchA = 0;
  p->counterD = 0;
  p->deferredFlag = 0;
  p->period = 30;
  p->option = 1;
  p->counterE = 0;
  p->counterF = 0;
  p->counterG = 0;
  p->counterH = 0;
  p->counterI = 0;
  p->countdown = 0;
  p->switchB = 0;
  p->timeScale = 1.0f;
  p->counterJ = 0;
  p->limit = 28;
  p->counterK = 0;
}

void ResetPlayStateGlobalsWithContext(u32 context) {
  ResetPlayStateGlobals();
  PlayState->context = context;
}

u32 GetEntitySlotTableEntry(s32 index) {
  return index >= 0 && index < static_cast<s32>(kEntitySlotCount) ? static_cast<u32>((*EntitySlotTable)[index]) : 0;
}

void RequestDeferredFlag(s32 value) { PlayState->deferredFlagRequest = value; }
s32 GetRequestedDeferredFlag() { return PlayState->deferredFlagRequest; }
u32 HasDeferredFlagRequest() { return PlayState->deferredFlagRequest != -1 ? 1 : 0; }
void ClearDeferredFlagRequest() { PlayState->deferredFlagRequest = -1; }

void SetPlayStateOption(u32 value) { PlayState->option = value; }

void StepPlayStateCountdown() {
  PlayStateGlobals* p = PlayState.ptr();
  if (p->countdownStepRequest == 0) return;
  const u32 objects = GetGameObjectTable();
  const bool onlineMatch = objects != 0 && guest::View<GameObjectTable>(objects)->header[1] != 0;
  const s32 countdown = p->countdown;
  if (onlineMatch) {
    p->countdown = 0;
  } else if (countdown < 0) {
    // The most negative count has no positive counterpart: it stays the largest one.
    p->countdown = countdown == std::numeric_limits<s32>::min() ? std::numeric_limits<s32>::max() : -countdown;
  } else if (countdown > 0) {
    p->countdown = countdown - 1;
  }
  p->countdownStepRequest = 0;
}

f32 GetScaledFrameTime() {
  return static_cast<f32>(PlayState->timeScale) * RelaxedLoad(DisplayRecordData->frameStep);
}

}  // namespace game
