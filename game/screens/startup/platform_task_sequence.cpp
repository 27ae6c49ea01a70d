#include "game/screens/startup/platform_task_sequence.h"

#include <cstddef>

#include "game/app/game_instance.h"
#include "game/core/heap.h"
#include "game/flow/component_host.h"
#include "game/render/game_instance_header.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/startup_step.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
PlatformTaskSequence* TaskSequenceAt(u32 sequence) { return guest::View<PlatformTaskSequence>(sequence); }
u32 FlowTaskOf(u32 sequence) { return sequence + offsetof(PlatformTaskSequence, flowTask); }
// A result code after which no saved progress may be used.
constexpr u32 kNoProgressResult = 2;
}  // namespace

u32 PlatformTaskSequence::Create() {
  const u32 block = StartupStep::AllocateInHeap0(sizeof(PlatformTaskSequence));
  return block != 0 ? Construct(block, 0) : 0;
}

u32 PlatformTaskSequence::Construct(u32 sequence, u32 taskKind) {
  StagedObject::Construct(sequence, kCategory);
  TaskSequenceAt(sequence)->base.base.classTable = PlatformTaskSequenceTable.address();
  PlatformFlowTask::Construct(FlowTaskOf(sequence));
  TaskSequenceAt(sequence)->taskKind = taskKind;
  if (IsComponentHostReady() == 0) CreateComponentHostSingleton(0);
  EnableGameInstanceHeader(GetGameInstance());
  return sequence;
}

void PlatformTaskSequence::Destruct(u32 sequence) {
  TaskSequenceAt(sequence)->base.base.classTable = PlatformTaskSequenceTable.address();
  PlatformFlowTask::Destruct(FlowTaskOf(sequence));
  StagedObject::Destruct(sequence);
}

u32 PlatformTaskSequence::DeletingDestructor(u32 sequence, u32 flags) {
  Destruct(sequence);
  if ((flags & 1) != 0) FreeHeapBlock(sequence, 1);
  return sequence;
}

void PlatformTaskSequence::UpdateWaiting(u32 sequence) {
  if (IsComponentHostReady() != 1) return;
  const u32 kind = TaskSequenceAt(sequence)->taskKind;
  PlatformFlowTask::Start(FlowTaskOf(sequence), kind == 1 || kind == 2 ? kind : 0);
  StagedObject::SetStage2(sequence);
}

void PlatformTaskSequence::UpdateRunning(u32 sequence) {
  if (PlatformFlowTask::Poll(FlowTaskOf(sequence)) == 0) return;
  if (guest::View<PlatformFlowTask>(FlowTaskOf(sequence))->resultCode == kNoProgressResult) {
    DisableGameInstanceHeader(GetGameInstance());
  }
  StagedObject::SetStage3(sequence);
  StagedObject::SetStage5(sequence);
}

GUEST_FUNCTION_AUTO(PlatformTaskSequence::Create);
GUEST_FUNCTION_AUTO(PlatformTaskSequence::DeletingDestructor);
GUEST_FUNCTION_AUTO(PlatformTaskSequence::UpdateWaiting);
GUEST_FUNCTION_AUTO(PlatformTaskSequence::UpdateRunning);

GUEST_CLASS_TABLE_DERIVED(PlatformTaskSequenceTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, PlatformTaskSequence::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, PlatformTaskSequence::UpdateWaiting},
                           {StagedObject::kFirstOnStageSlot + 2, PlatformTaskSequence::UpdateRunning}});

}  // namespace game
