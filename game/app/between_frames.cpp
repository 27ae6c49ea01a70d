#include "game/app/between_frames.h"

#include "game/entity/play_state.h"
#include "game/entity/tuning_frame_parity.h"
#include "game/render/render_command_queue.h"
#include "game/render/sort_thread.h"
#include "runtime/cpu/function_registry.h"

namespace game {

void BetweenFramesPass(u32) {
  if (const u32 sort = *SortThreadInstance) SortThread::BetweenFrames(sort);
  if (const u32 queue = *RenderCommandQueueInstance) RenderCommandQueue::AdvanceFrame(queue);
  // The deferred flag takes a request made during the frame; 0 is a request like any other.
  if (HasDeferredFlagRequest() != 0) {
    PlayState->deferredFlag = static_cast<u32>(GetRequestedDeferredFlag());
    ClearDeferredFlagRequest();
  }
  FlipTuningFrameParity();
}

GUEST_FUNCTION_AUTO(BetweenFramesPass);

}  // namespace game
