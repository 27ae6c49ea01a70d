// The title screen's check sequence (mode 7): 21 state values, each run once a frame.
#include <atomic>
#include <cstddef>

#include "game/app/content_service.h"
#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/flow/flow_object_base.h"
#include "game/flow/game_request.h"
#include "game/flow/request_dialog.h"
#include "game/render/display_modes.h"
#include "game/render/game_instance_header.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/save/progress_model.h"
#include "game/save/save_state_words.h"
#include "game/screens/flow_object_activation.h"
#include "game/screens/startup/startup_step.h"
#include "game/screens/startup/title_screen.h"
#include "game/services/platform_job.h"
#include "game/services/platform_request_object.h"
#include "game/services/platform_service_manager.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

TitleScreen* CheckTitleAt(u32 screen) { return guest::View<TitleScreen>(screen); }
GameInstanceHeader* CheckHeader() { return guest::View<GameInstanceHeader>(GetGameInstance()); }
void SetCheckState(u32 screen, u32 state) { CheckTitleAt(screen)->sequenceState = state; }
u32 FlowIsFinished(u32 flow) { return guest::CallVirtual<u32>(flow, DualRegisteredObject::kIsFinishedSlot); }
u32 FlowResultOf(u32 flow) { return guest::CallVirtual<u32>(flow, DualRegisteredObject::kGetResultSlot); }

// The notice's display time: three seconds of frames.
constexpr u32 kNoticeSeconds = 3;
constexpr u32 kNoticeKind = 1;

std::atomic<bool> reportedNoFlowRoom{false};

}  // namespace

void TitleScreen::CreateFlowObject(u32 screen, bool activate) {
  guest::StackFrame frame;
  const u32 savedHeapWord = frame.Alloc(4);
  PushLastHeap(savedHeapWord);
  const u32 bottomUp = IsThreadAllocationBottomUp();
  SetThreadAllocationDirection(1);
  const u32 block = OperatorNew(sizeof(FlowObjectBase));
  const u32 flow = block != 0 ? FlowObjectBase::Construct(block) : 0;
  CheckTitleAt(screen)->flowObject = flow;
  if (flow == 0) {
    if (!reportedNoFlowRoom.exchange(true)) {
      zix::ScreensLog().error("Title: no room for the check sequence's flow object; tried again each frame");
    }
  } else if (activate) {
    ActivateFlowObject(flow);
    FlowObjectBase::SwapHeapIndex(flow, kFlowHeapIndex);
    SetCheckState(screen, 2);
  }
  SetThreadAllocationDirection(bottomUp != 0 ? 0 : 1);
  SetThreadHeapIndex(guest::Load32(savedHeapWord));
}

void TitleScreen::RunCheckSequence(u32 screen) {
  const u32 flow = CheckTitleAt(screen)->flowObject;
  switch (CheckTitleAt(screen)->sequenceState) {
    case 1:
      CheckTitleAt(screen)->countdown = CheckTitleAt(screen)->countdown - 1;
      if (CheckTitleAt(screen)->countdown > 0) return;
      if (CheckHeader()->saveTaskFlag != 0) {
        FinishSequence(screen);
      } else if (flow == 0) {
        CreateFlowObject(screen, true);
      }
      break;
    case 2:
      if (flow != 0 && FlowIsFinished(flow) != 0) SetCheckState(screen, 3);
      break;
    case 3:
      if (flow != 0 && FlowResultOf(flow) == 0) {
        StartGlobalSubObject(1);
        DisableGameInstanceHeader(GetGameInstance());
      }
      SetCheckState(screen, 8);
      break;
    case 6: {
      if (GetPlatformRequestState() != kPlatformRequestIdle) return;
      if (const u32 request = *PlatformRequestObjectInstance) PlatformRequestObject::StartRequest(request);
      StartGlobalSubObject(1);
      SetCheckState(screen, 7);
      break;
    }
    case 7:
      if (GetPlatformRequestState() == kPlatformRequestIdle) SetCheckState(screen, 15);
      break;
    case 8:
      ClearPlatformTaskResult();
      PlatformTask::Start(screen + offsetof(TitleScreen, task), 0, 1);
      SetCheckState(screen, 9);
      break;
    case 9:
      if (guest::CallVirtual<u32>(screen + offsetof(TitleScreen, task), PlatformTaskBase::kPollSlot) == 0) return;
      if (GetPlatformTaskResult() != 0) {
        CheckTitleAt(screen)->mode = 2;
        SetCheckState(screen, 0);
      } else {
        SetCheckState(screen, 10);
      }
      break;
    case 10: {
      const u32 content = *ContentServiceInstance;
      const bool notice = CheckHeader()->saveTaskFlag == 0 && content != 0 && ContentService::GetExtraWord(content) != 0;
      SetCheckState(screen, notice ? 11 : 13);
      break;
    }
    case 11:
      SetCheckState(screen, 12);
      break;
    case 12:
      SetCheckState(screen, CheckHeader()->saveTaskFlag != 0 ? 6 : 13);
      break;
    case 13:
      if (flow != 0 && FlowResultOf(flow) == 0) {
        StartupStep::StartJob(0, 0);
        SetCheckState(screen, 14);
      } else {
        SetCheckState(screen, 6);
      }
      break;
    case 14:
      if (IsPlatformJobIdle() != 0) SetCheckState(screen, 6);
      break;
    case 15:
      SetCheckState(screen, PlatformServiceManager::NeedsCheck() != 0 ? 16 : 19);
      break;
    case 16:
      if (PlatformServiceManager::IsBusy() != 0) return;
      if (PlatformServiceManager::HasWork() != 0) {
        PlatformServiceManager::StartWork();
        SetCheckState(screen, 17);
      } else {
        SetCheckState(screen, 19);
      }
      break;
    case 17: {
      if (PlatformServiceManager::IsWorking() != 0) return;
      if (flow == 0) CreateFlowObject(screen, false);
      const u32 made = CheckTitleAt(screen)->flowObject;
      if (made == 0) return;
      const u32 kept = GetSavePresentByte();
      SetSavePresentByte(1);
      SaveDataA->words[1] = 1;
      DualRegisteredObject::ActivateFromSaveState(made);
      SetSavePresentByte(kept);
      SetCheckState(screen, 18);
      break;
    }
    case 18:
      if (flow == 0 || FlowIsFinished(flow) != 0) {
        DeleteFlowObject(screen);
        SetCheckState(screen, 19);
      }
      break;
    case 19: {
      SetCheckState(screen, 21);
      const u32 content = *ContentServiceInstance;
      if (content == 0 || ContentService::AnyMemberAccepted(content) == 0) return;
      guest::StackFrame frame;
      const u32 request = InitRequestRecord(frame.Alloc(sizeof(GameRequest)));
      GameRequest* r = guest::View<GameRequest>(request);
      r->words[0] = static_cast<s32>(kNoticeKind);
      r->words[1] = static_cast<s32>(kTitleNoticeMessage);
      r->words[4] = 0;
      r->words[5] = CheckHeader()->userSlot.get();
      r->words[6] = 0;
      r->words[7] = 0;
      r->words[8] = 0;
      r->words[9] = static_cast<s32>(kNoticeSeconds * DisplayRecordData->refreshRate);
      if (const u32 dialog = *DialogOwnerInstance) RequestDialog::Open(dialog, request);
      SetCheckState(screen, 20);
      break;
    }
    case 20: {
      const u32 dialog = *DialogOwnerInstance;
      if (dialog != 0 && RequestDialog::IsFinished(dialog) != 0) SetCheckState(screen, 21);
      break;
    }
    case 21:
      DeleteFlowObject(screen);
      FinishSequence(screen);
      break;
    default:
      break;
  }
}

}  // namespace game
