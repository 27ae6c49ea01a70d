#include "game/screens/startup/startup_sequence.h"

#include <atomic>
#include <cstddef>

#include "game/app/content_service.h"
#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/app/startup_objects.h"
#include "game/app/mode_sequence.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/entity/actions/scene_host.h"
#include "game/entity/cmad/bare_sequencer_step.h"
#include "game/entity/stage/object_sequencer.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/item_id_table.h"
#include "game/flow/component_host.h"
#include "game/flow/game_request.h"
#include "game/flow/hmcl.h"
#include "game/flow/request_dialog.h"
#include "game/flow/request_record.h"
#include "game/framework/setup/build_record_table.h"
#include "game/online/launch_session_hand_over.h"
#include "game/render/entry_record.h"
#include "game/render/game_instance_header.h"
#include "game/render/startup/game_record_tables.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/save/progress_model.h"
#include "game/save/save_data_worker.h"
#include "game/save/save_slots.h"
#include "game/save/save_state_words.h"
#include "game/screens/startup/startup_step.h"
#include "game/services/platform_job.h"
#include "game/services/platform_service_manager.h"
#include "game/services/platform_services.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, StartupSkipped, guest::kDataSegment);

namespace {

StartupSequence* SequenceAt(u32 sequence) { return guest::View<StartupSequence>(sequence); }
u32 UserTaskOf(u32 sequence) { return sequence + offsetof(StartupSequence, userTask); }
u32 FlowOf(u32 sequence) { return sequence + offsetof(StartupSequence, flow); }

// Offsets in save block B of the two fighters whose slot records the title sequence builds.
constexpr u32 kSlotValueAOffset = 3348;
constexpr u32 kSlotValueBOffset = 3360;
// The resource group of record 0 while the id table is not ready.
constexpr u32 kNoProgressResourceGroup = 100;
constexpr u32 kSceneCommandEnd = 3;
constexpr u32 kUserTaskKind = 3;

std::atomic<bool> reportedTitleSequenceRoom{false};

u32 FlowFinished(u32 flow) { return guest::CallVirtual<u32>(flow, DualRegisteredObject::kIsFinishedSlot); }
u32 FlowResult(u32 flow) { return guest::CallVirtual<u32>(flow, DualRegisteredObject::kGetResultSlot); }

void SetSubState(u32 sequence, u32 state) { SequenceAt(sequence)->subState = state; }

}  // namespace

u32 IsComponentHostReady() {
  const u32 host = *ComponentHostInstance;
  if (host == 0) return 0;
  const ComponentHost* h = guest::View<ComponentHost>(host);
  if (h->params.serviceEnabled != 0 && h->servicePhase != kHostPhaseRunning) return 0;
  return h->hostPhase == kHostPhaseRunning ? 1 : 0;
}

u32 StartupSequence::Create() {
  const u32 block = StartupStep::AllocateInHeap0(sizeof(StartupSequence));
  return block != 0 ? Construct(block) : 0;
}

u32 StartupSequence::Construct(u32 sequence) {
  StagedObject::Construct(sequence, kCategory);
  SequenceAt(sequence)->base.base.classTable = StartupSequenceTable.address();
  PlatformFlowTask::Construct(UserTaskOf(sequence));
  FlowObjectBase::Construct(FlowOf(sequence));
  SequenceAt(sequence)->subState = 0;
  SequenceAt(sequence)->phase = 0;
  if (CheckLaunchUserSignedIn() == 1) {
    *StartupSkipped = 1;
    SequenceAt(sequence)->base.closeFlag = 1;
    StagedObject::SetStage5(sequence);
    zix::ScreensLog().info("Start-up sequence: the relaunch's user has signed out; skipped");
    return sequence;
  }
  *StartupSkipped = 0;
  if (IsComponentHostReady() == 0) {
    guest::View<GlobalGameRecord>(GetGlobalGameRecord())->gameFlag = 0;
    EnterGamePhase();
    CreateComponentHostSingleton(1);
  }
  EnableGameInstanceHeader(GetGameInstance());
  const LaunchData* launch = guest::View<LaunchData>(GetLaunchDataRecord());
  const u32 user = static_cast<u32>(launch->sessionUser.get());
  SetGlobalObjectWord232(
      HandLaunchSessionToWrapper(GetLaunchDataRecord() + offsetof(LaunchData, sessionInfo), user) != 0 ? 1 : 0);
  launch = guest::View<LaunchData>(GetLaunchDataRecord());
  guest::View<GameInstanceHeader>(GetGameInstance())->userSlot = launch->sessionUser.get();
  SetSaveWorkerLaunchExtra(*SaveDataWorkerInstance, launch->sessionOwnerFlag != 0 ? launch->storageWord.get() : 0);
  SequenceAt(sequence)->phase = 0;
  return sequence;
}

void StartupSequence::Destruct(u32 sequence) {
  SequenceAt(sequence)->base.base.classTable = StartupSequenceTable.address();
  FlowObjectBase::Destruct(FlowOf(sequence));
  PlatformFlowTask::Destruct(UserTaskOf(sequence));
  StagedObject::Destruct(sequence);
}

u32 StartupSequence::DeletingDestructor(u32 sequence, u32 flags) {
  Destruct(sequence);
  if ((flags & 1) != 0) FreeHeapBlock(sequence, 1);
  return sequence;
}

void StartupSequence::UpdateWaiting(u32 sequence) {
  switch (SequenceAt(sequence)->phase) {
    case 0:
      if (IsComponentHostReady() == 1) {
        StartupStep::StartJob(0, 0);
        SequenceAt(sequence)->phase = 1;
      }
      break;
    case 1:
      if (IsPlatformJobIdle() == 0) return;
      if (CheckGlobalSubObjectReady() != 0) {
        PlatformFlowTask::Start(UserTaskOf(sequence), kUserTaskKind);
        SequenceAt(sequence)->subState = 0;
        StagedObject::SetStage2(sequence);
        SequenceAt(sequence)->phase = 2;
      } else {
        CallGlobalServiceIfPresent(1);
      }
      break;
    default:
      break;
  }
}

void StartupSequence::UpdateSubStates(u32 sequence) {
  const u32 flow = FlowOf(sequence);
  switch (SequenceAt(sequence)->subState) {
    case 0:
      ProviderUserCheck::Start();
      SetSubState(sequence, 1);
      break;
    case 1:
      if (ProviderUserCheck::IsComplete() == 0) return;
      if (ProviderUserCheck::Succeeded() != 0) IdTable::SetFlags(*ItemIdTable, 1);
      SetSubState(sequence, 2);
      break;
    case 2:
      if (PlatformServiceManager::StartInitialCheck() != 0) {
        SetSubState(sequence, 3);
      } else {
        SetSubState(sequence, IdTable::IsReady(*ItemIdTable) == 1 ? 4 : 12);
      }
      break;
    case 3:
      if (PlatformServiceManager::IsInitialCheckRunning() != 0) return;
      SetSubState(sequence, IdTable::IsReady(*ItemIdTable) == 1 ? 4 : 12);
      break;
    case 4:
      if (PlatformFlowTask::Poll(UserTaskOf(sequence)) == 0) return;
      CallGlobalServiceIfPresent(1);
      SetSubState(sequence, 5);
      break;
    case 5: {
      const u32 content = *ContentServiceInstance;
      if (content != 0 && ContentService::GetExtraWord(content) != 0) {
        guest::StackFrame frame;
        const u32 request = InitRequestRecord(frame.Alloc(sizeof(GameRequest)));
        guest::View<GameRequest>(request)->words[GameRequest::kKind] = 0;
        guest::View<GameRequest>(request)->words[GameRequest::kMessageId] = static_cast<s32>(kContentNoticeMessage);
        if (const u32 dialog = *DialogOwnerInstance) RequestDialog::Open(dialog, request);
        SetSubState(sequence, 6);
      } else {
        SetSubState(sequence, 7);
      }
      break;
    }
    case 6: {
      const u32 dialog = *DialogOwnerInstance;
      if (dialog != 0 && RequestDialog::IsFinished(dialog) == 1) SetSubState(sequence, 7);
      break;
    }
    case 7:
      if (CheckGlobalSubObjectReady() == 0) return;
      RebuildTemplateItems();
      StartFlowObjectKind6(flow);
      SetSubState(sequence, 8);
      break;
    case 8:
      if (FlowFinished(flow) == 0) return;
      if (FlowResult(flow) != 0) {
        StartupStep::HandProgressOutcome(1);
      } else {
        SequenceAt(sequence)->base.closeFlag = 0;
        DisableGameInstanceHeader(GetGameInstance());
        StartupStep::HandProgressOutcome(0);
      }
      SetSubState(sequence, 12);
      break;
    case 9: {
      DualRegisteredObject* d = guest::View<DualRegisteredObject>(flow);
      d->activated = 0;
      d->step = 0;
      d->subStep = 0;
      d->progress = 0;
      guest::CallVirtual<void>(flow, DualRegisteredObject::kRestartSlot);
      SetSubState(sequence, 10);
      break;
    }
    case 10:
      if (FlowFinished(flow) == 0) return;
      if (FlowResult(flow) != 0) {
        StartupStep::HandProgressOutcome(1);
        SetSubState(sequence, 14);
      } else {
        StartupStep::StartJob(0, 0);
        SetSubState(sequence, 11);
      }
      break;
    case 11:
      if (IsPlatformJobIdle() == 0) return;
      SetSaveWorkerLaunchExtra(*SaveDataWorkerInstance, 0);
      SetSubState(sequence, 7);
      break;
    case 12:
      StartTitleSequence(sequence);
      break;
    case 13:
      PollTitleSequence(sequence);
      break;
    case 14:
      SetSubState(sequence, 15);
      break;
    case 15:
      SequenceAt(sequence)->base.closeFlag = 1;
      StagedObject::SetStage5(sequence);
      break;
    default:
      break;
  }
}

void StartupSequence::StartTitleSequence(u32 sequence) {
  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(0);
  // Both objects are made before anything else changes: without room nothing is stored through a
  // null object and the sub-state runs again next frame.
  const u32 sequencerBlock = AllocateStartupBlock(sizeof(ObjectSequencer));
  const u32 stepBlock = sequencerBlock != 0 ? AllocateStartupBlock(sizeof(BareSequencerStep)) : 0;
  if (sequencerBlock == 0 || stepBlock == 0) {
    if (sequencerBlock != 0) FreeHeapBlock(sequencerBlock, 1);
    if (!reportedTitleSequenceRoom.exchange(true)) {
      zix::ScreensLog().error("Start-up sequence: no room in heap 0 for the title sequence; tried again each frame");
    }
    SetThreadHeapIndex(savedHeap);
    return;
  }

  RequestRecord::Begin(*RequestRecordInstance, kTitleRequestCategory, 1);
  if (const u32 builder = *BuildRecordTableInstance) {
    const u32 extra = GetSaveDataExtra();
    BuildSlotRecord(builder, 0, guest::Load16(extra + kSlotValueAOffset), 0);
    BuildSlotRecord(builder, 1, guest::Load16(extra + kSlotValueBOffset), 0);
  }
  const SaveDataBody* body = guest::View<SaveDataBody>(GetSaveDataBody());
  const u32 resourceGroup = body->currentSlot;
  const u32 recordIndex = body->words[0];
  if (const u32 record = GetGameInstanceRecord(0)) {
    const u32 ready = GetFlagWhenIdTableReady(GetGameInstance());
    if (ready == 0) {
      guest::View<EntryRecord>(record)->id = ResolveArchiveResourceId(kNoProgressResourceGroup, 0, 1);
    } else if (CountUsedSaveSlots() != 0) {
      guest::View<EntryRecord>(record)->id = ResolveArchiveResourceId(resourceGroup, 0, 1);
    }
  }
  u32 value = 0;
  if (ReadGameRecordEntryValue(recordIndex, &value)) {
    guest::View<GlobalGameRecord>(GetGlobalGameRecord())->entryValue = value;
  }

  {
    guest::StackFrame frame;
    const u32 params = ObjectSequencerParams::Construct(frame.Alloc(sizeof(ObjectSequencerParams)));
    ObjectSequencerParams* p = guest::View<ObjectSequencerParams>(params);
    p->creatorArgument = 1;
    p->reserved = 0;
    p->targetId = 1;
    ObjectSequencer::Construct(sequencerBlock, params);
  }
  StoreThirdWord(sequencerBlock, BareSequencerStep::Construct(stepBlock));
  *SceneModeWord = kTitleSceneMode;
  SetSubState(sequence, 13);
  SetThreadHeapIndex(savedHeap);
}

void StartupSequence::PollTitleSequence(u32 sequence) {
  if (const u32 sequencer = *ActiveObjectSequencer) {
    ObjectSequencer::ForwardToCurrent(sequencer);
    const u32 savedHeap = GetThreadHeapIndex();
    SetThreadHeapIndex(0);
    ObjectSequencer::Update(sequencer);
    SetThreadHeapIndex(savedHeap);
  }
  const u32 host = *SceneHostInstance;
  if (host != 0 && ForwardToMember4Slot5(host) == kTitleSceneEnded) {
    SetSceneCommand(host, kSceneCommandEnd);
    SetSubState(sequence, 14);
    RequestRecord::Finish(*RequestRecordInstance);
  }
}

GUEST_FUNCTION_AUTO(StartupSequence::Create);
GUEST_FUNCTION_AUTO(StartupSequence::DeletingDestructor);
GUEST_FUNCTION_AUTO(StartupSequence::UpdateWaiting);
GUEST_FUNCTION_AUTO(StartupSequence::UpdateSubStates);
GUEST_FUNCTION_AUTO(IsComponentHostReady);

GUEST_CLASS_TABLE_DERIVED(StartupSequenceTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, StartupSequence::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, StartupSequence::UpdateWaiting},
                           {StagedObject::kFirstOnStageSlot + 2, StartupSequence::UpdateSubStates}});

}  // namespace game
