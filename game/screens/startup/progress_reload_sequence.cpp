#include "game/screens/startup/progress_reload_sequence.h"

#include <cstddef>

#include "game/app/game_instance.h"
#include "game/core/heap.h"
#include "game/flow/component_host.h"
#include "game/flow/hmcl.h"
#include "game/render/game_instance_header.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/screens/flow_object_activation.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/startup_step.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
ProgressReloadSequence* ReloadAt(u32 sequence) { return guest::View<ProgressReloadSequence>(sequence); }
u32 ReloadFlowOf(u32 sequence) { return sequence + offsetof(ProgressReloadSequence, flow); }
u32 ReloadTaskOf(u32 sequence) { return sequence + offsetof(ProgressReloadSequence, task); }
}  // namespace

u32 ProgressReloadSequence::Create() {
  const u32 block = StartupStep::AllocateInHeap0(sizeof(ProgressReloadSequence));
  return block != 0 ? Construct(block) : 0;
}

u32 ProgressReloadSequence::Construct(u32 sequence) {
  StagedObject::Construct(sequence, kCategory);
  ReloadAt(sequence)->base.base.classTable = ProgressReloadSequenceTable.address();
  ReloadAt(sequence)->reloadState = 0;
  FlowObjectBase::Construct(ReloadFlowOf(sequence));
  PlatformTask::Construct(ReloadTaskOf(sequence));
  if (IsComponentHostReady() == 0) CreateComponentHostSingleton(0);
  ClearPlatformTaskResult();
  return sequence;
}

void ProgressReloadSequence::Destruct(u32 sequence) {
  ReloadAt(sequence)->base.base.classTable = ProgressReloadSequenceTable.address();
  PlatformTask::Destruct(ReloadTaskOf(sequence));
  FlowObjectBase::Destruct(ReloadFlowOf(sequence));
  StagedObject::Destruct(sequence);
}

u32 ProgressReloadSequence::DeletingDestructor(u32 sequence, u32 flags) {
  Destruct(sequence);
  if ((flags & 1) != 0) FreeHeapBlock(sequence, 1);
  return sequence;
}

void ProgressReloadSequence::UpdateWaiting(u32 sequence) {
  if (IsComponentHostReady() != 1) return;
  if (CheckGlobalSubObjectReady() != 0) {
    ActivateFlowObject(ReloadFlowOf(sequence));
    StagedObject::SetStage2(sequence);
  } else {
    CallGlobalServiceIfPresent(1);
  }
}

void ProgressReloadSequence::UpdateReload(u32 sequence) {
  const u32 flow = ReloadFlowOf(sequence);
  switch (ReloadAt(sequence)->reloadState) {
    case 0:
      if (guest::CallVirtual<u32>(flow, DualRegisteredObject::kIsFinishedSlot) == 0) return;
      if (guest::CallVirtual<u32>(flow, DualRegisteredObject::kGetResultSlot) != 0) {
        StartupStep::HandProgressOutcome(1);
      } else {
        DisableGameInstanceHeader(GetGameInstance());
        StartupStep::HandProgressOutcome(0);
      }
      PlatformTask::Start(ReloadTaskOf(sequence), 0, 0);
      ReloadAt(sequence)->reloadState = 1;
      break;
    case 1:
      if (guest::CallVirtual<u32>(ReloadTaskOf(sequence), PlatformTaskBase::kPollSlot) == 0) return;
      if (GetPlatformTaskResult() != 0) {
        StartGlobalSubObject(1);
        if (const u32 host = *ComponentHostInstance) ComponentHost::RequestStop(host);
        ReloadAt(sequence)->reloadState = 2;
      } else {
        ReloadAt(sequence)->reloadState = 3;
      }
      break;
    case 2: {
      const u32 host = *ComponentHostInstance;
      if (host != 0 && ComponentHost::IsStopped(host) == 0) return;
      DestroyComponentHostSingleton();
      ReloadAt(sequence)->reloadState = 3;
      break;
    }
    case 3:
      ReloadAt(sequence)->base.closeFlag = 1;
      StagedObject::SetStage5(sequence);
      break;
    default:
      break;
  }
}

GUEST_FUNCTION_AUTO(ProgressReloadSequence::Create);
GUEST_FUNCTION_AUTO(ProgressReloadSequence::DeletingDestructor);
GUEST_FUNCTION_AUTO(ProgressReloadSequence::UpdateWaiting);
GUEST_FUNCTION_AUTO(ProgressReloadSequence::UpdateReload);

GUEST_CLASS_TABLE_DERIVED(ProgressReloadSequenceTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, ProgressReloadSequence::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, ProgressReloadSequence::UpdateWaiting},
                           {StagedObject::kFirstOnStageSlot + 2, ProgressReloadSequence::UpdateReload}});

}  // namespace game
