#include "game/screens/startup/load_start_step.h"

#include <cstddef>

#include "game/app/mode_sequence.h"
#include "game/core/heap.h"
#include "game/entity/tables/string_table_base.h"
#include "game/framework/core/adjustor.h"
#include "game/screens/startup/launch_notice.h"
#include "game/screens/startup/startup_check_step.h"
#include "game/screens/startup/startup_step.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 LoadStartStep::Create() {
  const u32 block = StartupStep::AllocateInLastHeap(sizeof(LoadStartStep));
  return block != 0 ? Construct(block) : 0;
}

u32 LoadStartStep::Construct(u32 step) {
  StagedObject::Construct(step, 0);
  RegisteredObjectSecondary::Construct(step + offsetof(LoadStartStep, secondary), 0, 1);
  guest::View<LoadStartStep>(step)->base.base.classTable = LoadStartStepTable.address();
  guest::View<LoadStartStep>(step)->secondary.classTable = LoadStartStepSecondaryTable.address();
  if (IsBootStepShown(GetBootStepIndex()) != 0) {
    zix::ScreensLog().info("Start-up step: load start (shown before; ends at once)");
    End(step);
    return step;
  }
  zix::ScreensLog().info("Start-up step: load start (sound bank and text set {})", kLaunchNoticeTextSet);
  RequestStartupSoundBank();
  RequestDataPack(kLaunchNoticeTextSet, kStringTableOwnHeap);
  return step;
}

void LoadStartStep::Destruct(u32 step) {
  guest::View<LoadStartStep>(step)->base.base.classTable = LoadStartStepTable.address();
  guest::View<LoadStartStep>(step)->secondary.classTable = LoadStartStepSecondaryTable.address();
  RegisteredObjectSecondary::Destruct(step + offsetof(LoadStartStep, secondary));
  StagedObject::Destruct(step);
}

u32 LoadStartStep::DeletingDestructor(u32 step, u32 flags) {
  Destruct(step);
  if ((flags & 1) != 0) FreeHeapBlock(step, 1);
  return step;
}

void LoadStartStep::End(u32 step) {
  if (*IntroVariantFlag != 0) {
    StagedObject::SetStage3(step);
  } else {
    StagedObject::SetStage4(step);
  }
  StartupStep::Finish(step);
}

void LoadStartStep::Update(u32 step) { End(step); }

void LoadStartStep::Draw(u32) {}

GUEST_FUNCTION_AUTO(LoadStartStep::Create);
GUEST_FUNCTION_AUTO(LoadStartStep::DeletingDestructor);
GUEST_FUNCTION_AUTO(LoadStartStep::Update);
GUEST_FUNCTION_AUTO(LoadStartStep::Draw);

GUEST_CLASS_TABLE_DERIVED(LoadStartStepTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, LoadStartStep::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, LoadStartStep::Update}});
GUEST_CLASS_TABLE(LoadStartStepSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(LoadStartStep, secondary), LoadStartStep::DeletingDestructor),
                   LoadStartStep::Draw});

}  // namespace game
