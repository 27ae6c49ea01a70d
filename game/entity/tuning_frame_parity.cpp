#include "game/entity/tuning_frame_parity.h"

namespace game {

GUEST_GLOBAL(be<u32>, TuningFrameParity, guest::kDataSegment);

void FlipTuningFrameParity() { *TuningFrameParity = *TuningFrameParity ^ 1u; }

}  // namespace game
