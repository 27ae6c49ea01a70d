// The load start step: asks for the start-up sound bank and the text set 56 and ends; for a step
// already shown in an earlier visit of the sequence it asks for nothing and ends at once. It ends
// through stage 3 while the intro's other variant runs, else through stage 4.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct LoadStartStep {
  /*0x00*/ StagedObject base;
  /*0x1C*/ RegisteredObjectSecondary secondary;

  static u32 Create();
  static u32 Construct(u32 step);
  static void Destruct(u32 step);
  static u32 DeletingDestructor(u32 step, u32 flags);
  // Stage 3 with the intro's other variant, else 4; then Finish.
  static void End(u32 step);
  // Stage 0's handler: the requests are on their way, so the step ends on its first frame.
  static void Update(u32 step);
  static void Draw(u32 secondary);
};
GUEST_SIZE(LoadStartStep, 44);

extern guest::ClassTable LoadStartStepTable;
extern guest::ClassTable LoadStartStepSecondaryTable;

}  // namespace game
