#include "game/entity/play_state.h"

namespace game {

GUEST_GLOBAL(PlayStateGlobals, PlayState, guest::kDataSegment);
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

void RequestDeferredFlag(s32 value) { PlayState->deferredFlagRequest = value; }
s32 GetRequestedDeferredFlag() { return PlayState->deferredFlagRequest; }
u32 HasDeferredFlagRequest() { return PlayState->deferredFlagRequest != -1 ? 1 : 0; }
void ClearDeferredFlagRequest() { PlayState->deferredFlagRequest = -1; }

}  // namespace game
