#include "game/screens/startup/startup_step.h"

#include "game/app/startup_objects.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/save/save_data_worker.h"
#include "game/services/platform_job.h"
#include "game/services/platform_services.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void StartupStep::Begin(u32 object) { guest::CallVirtual<void>(object, kBeginSlot); }
void StartupStep::OnShown(u32 object) { guest::CallVirtual<void>(object, kOnShownSlot); }
void StartupStep::End(u32 object) { guest::CallVirtual<void>(object, kEndSlot); }
void StartupStep::EndAlternative(u32 object) { guest::CallVirtual<void>(object, kEndAlternativeSlot); }
void StartupStep::Finish(u32 object) { guest::CallVirtual<void>(object, kFinishSlot); }

u32 StartupStep::GetResult(u32 object) { return guest::View<StagedObject>(object)->closeFlag != 0 ? 1 : 0; }

void StartupStep::FinishAtStage5(u32 object) { StagedObject::SetStage5(object); }

u32 StartupStep::AllocateInLastHeap(u32 size) {
  ThreadHeapScope heap(GetLastHeapIndex());
  return AllocateStartupBlock(size);
}

u32 StartupStep::AllocateInHeap0(u32 size) {
  SetThreadHeapIndex(0);
  return AllocateStartupBlock(size);
}

void StartupStep::StartJob(u32 a, u32 b) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  guest::Store32(record, a);
  guest::Store32(record + 4, b);
  StartPlatformJob(record);
}

void StartupStep::HandProgressOutcome(u32 usable) {
  if (usable == 0) {
    PlatformServices::SubmitToProviderMember12(0);
    return;
  }
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  guest::Store32(record, GetSaveWorkerUserBlock(*SaveDataWorkerInstance));
  guest::Store32(record + 4, 0);
  PlatformServices::SubmitToProviderMember12(record);
}

GUEST_FUNCTION_AUTO(StartupStep::GetResult);
GUEST_FUNCTION_AUTO(StartupStep::FinishAtStage5);

GUEST_CLASS_TABLE_DERIVED(StartupStepTable, StagedObjectTable, StagedObject::kSlotCount,
                          {{StartupStep::kResultSlot, StartupStep::GetResult},
                           {StartupStep::kFinishSlot, StartupStep::FinishAtStage5}});

}  // namespace game
