#include "game/entity/cmad/bare_sequencer_step.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 BareSequencerStep::Construct(u32 step) {
  guest::View<BareSequencerStep>(step)->classTable = BareSequencerStepTable.address();
  return step;
}

u32 BareSequencerStep::Build(u32, u32) { return 0; }

GUEST_FUNCTION_AUTO(BareSequencerStep::Build);
GUEST_CLASS_TABLE(BareSequencerStepTable, {BareSequencerStep::Build});

}  // namespace game
