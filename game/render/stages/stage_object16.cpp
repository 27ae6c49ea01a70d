#include "game/render/stages/stage_object16.h"

#include "game/core/allocation_context.h"
#include "game/core/heap.h"

namespace game {

u32 StageObject16::Construct(u32 object) {
  StageObject16* o = guest::View<StageObject16>(object);
  o->classTable = StageObject16Table.address();
  o->lastWord = 0;
  return object;
}

u32 CreateRenderObject16() {
  const u32 object = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(sizeof(StageObject16), 1)
                                                       : AllocateHeapUnits(1, 1);
  return object != 0 ? StageObject16::Construct(object) : 0;
}

// The operations of the class come with the render stages that use it.
GUEST_CLASS_TABLE(StageObject16Table, {nullptr});

}  // namespace game
