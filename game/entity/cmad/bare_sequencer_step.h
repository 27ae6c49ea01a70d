// The first step of a new object sequencer: a creator without fields. What it builds belongs to
// the sequencer mode's scene code; until that arrives it builds nothing, so the sequencer it was
// handed to becomes idle at its first update.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct BareSequencerStep {
  /*0x00*/ be<u32> classTable;

  static u32 Construct(u32 step);
  // The creator operation: the next object, 0 for none.
  static u32 Build(u32 step, u32 creatorArgument);
};
GUEST_SIZE(BareSequencerStep, 4);

extern guest::ClassTable BareSequencerStepTable;

}  // namespace game
