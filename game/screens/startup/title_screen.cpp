#include "game/screens/startup/title_screen.h"

#include <cstddef>
#include <cstring>

#include "console/crt/wide.h"
#include "console/sysapi/error_codes.h"
#include "game/app/content_service.h"
#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/app/mode_sequence.h"
#include "game/app/startup_objects.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_playback.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/entity/cmad/audio_forwarders.h"
#include "game/entity/tables/item_id_table.h"
#include "game/flow/component_host.h"
#include "game/flow/game_request.h"
#include "game/flow/hmcl.h"
#include "game/flow/layout_slot_owner.h"
#include "game/flow/request_dialog.h"
#include "game/flow/request_record.h"
#include "game/framework/core/adjustor.h"
#include "game/render/display_modes.h"
#include "game/render/game_instance_header.h"
#include "game/render/gamma_ramp.h"
#include "game/render/render_node.h"
#include "game/render/render_state_block.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/save/progress_model.h"
#include "game/save/save_slots.h"
#include "game/save/save_state_words.h"
#include "game/screens/startup/platform_task_sequence.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/startup_step.h"
#include "game/services/platform_job.h"
#include "game/services/platform_request_object.h"
#include "game/services/platform_service_manager.h"
#include "game/services/platform_services.h"
#include "game/services/startup_service_object.h"
#include "game/system/system_request_word.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, TitleReturnFlag, guest::kDataSegment);
// The title's fixed values: the factor of the display scale word kept in `scaled`; the two factors
// that turn a settings level (0 to 10) into a volume percentage; the flow layout prompt's pulse
// (its end value, over 30 frames) and the factor that makes that end value full opacity.
GUEST_CONST(be<f32>, TitleScaleFactor, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, TitleVolumeFactorA, guest::kDataSegment, 10.0f);
GUEST_CONST(be<f32>, TitleVolumeFactorB, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, TitlePromptPulseEnd, guest::kDataSegment, 255.0f);
GUEST_CONST(be<f32>, TitleOpacityFactor, guest::kDataSegment, 1.0f / 255.0f);

namespace {

TitleScreen* TitleAt(u32 screen) { return guest::View<TitleScreen>(screen); }
u32 TitleElement(u32 screen) { return screen + offsetof(TitleScreen, element); }
u32 TitleTween(u32 screen) { return screen + offsetof(TitleScreen, tween); }
u32 TitleTweenArray(u32 screen) { return screen + offsetof(TitleScreen, tweenArray); }
GameInstanceHeader* Header() { return guest::View<GameInstanceHeader>(GetGameInstance()); }

constexpr u32 kPromptPulseSteps = 30;
constexpr u32 kOverlappedPending = console::sysapi::kErrorIoPending;
constexpr u32 kMessageBoxBusy = console::sysapi::kErrorAccessDenied;
// The bit of the press in the element's per-input records.
constexpr u32 kPressInputIndex = 14;
// The messages of a resumed relaunch, its button and its title.
constexpr u32 kRelaunchMessage = 30117, kContentRelaunchMessage = 30209, kDeviceRelaunchMessage = 30210;
constexpr u32 kRelaunchNoticeMessage = 30200, kRelaunchButton = 25102, kRelaunchTitle = 30146;
constexpr u32 kAnyUser = 255;
constexpr u32 kRunningPhase = 3;

// The element's reset and enable: the press records cleared; input read from the next frame.
void ResetTitleElement(u32 element) {
  FrameworkElement* e = guest::View<FrameworkElement>(element);
  e->pressed = 0;
  e->held = 0;
  for (auto& pad : e->firstPlayer) pad = -1;
}
void EnableTitleElement(u32 element) { guest::View<FrameworkElement>(element)->inputState = 1; }

u32 GameObjectHeaderWord(u32 index) { return guest::View<GameObjectTable>(GetGameObjectTable())->header[index]; }
void SetGameObjectHeaderWord(u32 index, u32 value) { guest::View<GameObjectTable>(GetGameObjectTable())->header[index] = value; }

void ConvertText(u32 id, u32 destination, u32 capacity) {
  const u32 table = *LocalizedStringTablePtr;
  const u32 text = table != 0 ? LocalizedStringTable::GetString(table, id) : 0;
  if (text == 0) return;
  console::crt::MultiByteToWideChar(console::crt::kCodePageUtf8, 0, text, -1, destination, static_cast<s32>(capacity));
  guest::Store16(destination + 2 * (capacity - 1), 0);
}

}  // namespace

u32 TitleScreen::Create() {
  EnterGamePhase();
  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(GetLastHeapIndex());
  const u32 savedDirection = GetThreadAllocationDirection();
  SetThreadAllocationDirection(1);
  const u32 block = AllocateStartupBlock(sizeof(TitleScreen));
  const u32 screen = block != 0 ? Construct(block) : 0;
  SetThreadAllocationDirection(savedDirection);
  SetThreadHeapIndex(savedHeap);
  return screen;
}

u32 TitleScreen::Construct(u32 screen) {
  std::memset(guest::HostAddress(screen), 0, sizeof(TitleScreen));
  StagedObject::Construct(screen, kCategory);
  RegisteredObjectSecondary::Construct(screen + offsetof(TitleScreen, secondary), kDrawCategory, 1);
  TitleAt(screen)->base.base.classTable = TitleScreenTable.address();
  TitleAt(screen)->secondary.classTable = TitleScreenSecondaryTable.address();
  Tween::Construct(TitleTween(screen), 0);
  FrameworkElement::Construct(TitleElement(screen), kElementTickerCategory, -1);
  TitleAt(screen)->element.classTable = TitleScreenElementTable.address();
  TitleScreen* t = TitleAt(screen);
  t->word140 = 0;
  t->word148 = 0;
  t->player = -1;
  TweenArray::Construct(TitleTweenArray(screen), 1, 0);
  t = TitleAt(screen);
  t->countdown = 0;
  t->mode = 2;
  t->mode1Step = 0;
  t->sequenceState = 0;
  t->flowObject = 0;
  t->mode4Step = 0;
  t->mode5Step = 0;
  for (auto& word : t->furtherWords) word = 0;
  NetEmbeddedRecord::Construct(screen + offsetof(TitleScreen, onlineRecord));
  t = TitleAt(screen);
  t->mode0Step = 0;
  t->mode6Step = 0;
  t->taskSequence = 0;
  PlatformTask::Construct(screen + offsetof(TitleScreen, task));
  if (const u32 content = *ContentServiceInstance) {
    if (ContentService::IsReady(content) != 0) ContentService::BeginRelease(content);
  }
  TitleAt(screen)->blank = 0.0f;
  TitleAt(screen)->scaled = *TitleScaleFactor * DisplayRecordData->outputScale;
  zix::ScreensLog().info("Start-up step: title screen");
  return screen;
}

u32 TitleScreen::DeletingDestructor(u32 screen, u32 flags) {
  TitleAt(screen)->base.base.classTable = TitleScreenTable.address();
  TitleAt(screen)->secondary.classTable = TitleScreenSecondaryTable.address();
  DeleteFlowObject(screen);
  DeleteTaskSequence(screen);
  PlatformTask::Destruct(screen + offsetof(TitleScreen, task));
  NetEmbeddedRecord::Destruct(screen + offsetof(TitleScreen, onlineRecord));
  TweenArray::Destruct(TitleTweenArray(screen));
  FrameworkElement::Destruct(TitleElement(screen));
  Tween::Destruct(TitleTween(screen));
  RegisteredObjectSecondary::Destruct(screen + offsetof(TitleScreen, secondary));
  StagedObject::Destruct(screen);
  if ((flags & 1) != 0) FreeHeapBlock(screen, 1);
  return screen;
}

void TitleScreen::DeleteFlowObject(u32 screen) {
  if (const u32 flow = TitleAt(screen)->flowObject) {
    TitleAt(screen)->flowObject = 0;
    guest::CallVirtual<void>(flow, 0, 1u);
  }
}

void TitleScreen::CreateTaskSequence(u32 screen, u32 kind) {
  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(GetLastHeapIndex());
  const u32 savedDirection = GetThreadAllocationDirection();
  SetThreadAllocationDirection(1);
  DeleteTaskSequence(screen);
  const u32 block = AllocateStartupBlock(sizeof(PlatformTaskSequence));
  TitleAt(screen)->taskSequence = block != 0 ? PlatformTaskSequence::Construct(block, kind) : 0;
  if (block == 0) zix::ScreensLog().error("Title: no room for the platform task sequence of kind {}", kind);
  SetThreadAllocationDirection(savedDirection);
  SetThreadHeapIndex(savedHeap);
}

void TitleScreen::DeleteTaskSequence(u32 screen) {
  if (const u32 sequence = TitleAt(screen)->taskSequence) {
    TitleAt(screen)->taskSequence = 0;
    guest::CallVirtual<void>(sequence, 0, 1u);
  }
}

namespace {
// A sequence that could not be made counts as finished: its wait would never end.
bool TaskSequenceFinished(u32 screen) {
  const u32 sequence = TitleAt(screen)->taskSequence;
  return sequence == 0 || StagedObject::IsFinished(sequence) != 0;
}

void SubmitTitleRequest(u32 kind, u32 message, bool forPlayer) {
  guest::StackFrame frame;
  const u32 request = InitRequestRecord(frame.Alloc(sizeof(GameRequest)));
  GameRequest* r = guest::View<GameRequest>(request);
  r->words[0] = static_cast<s32>(kind);
  r->words[1] = static_cast<s32>(message);
  if (forPlayer) {
    r->words[4] = 0;
    r->words[5] = Header()->userSlot.get();
    r->words[6] = 0;
    r->words[7] = 0;
    r->words[8] = 0;
  }
  if (const u32 dialog = *DialogOwnerInstance) RequestDialog::Open(dialog, request);
}

u32 DialogRequestDone() {
  const u32 dialog = *DialogOwnerInstance;
  return dialog != 0 ? RequestDialog::IsFinished(dialog) : 0;
}
}  // namespace

void TitleScreen::Update(u32 screen) {
  switch (TitleAt(screen)->mode) {
    case 0: RunMode0(screen); break;
    case 1: RunMode1(screen); break;
    case 2: RunMode2(screen); break;
    case 3: RunMode3(screen); break;
    case 4: RunMode4(screen); break;
    case 5: RunMode5(screen); break;
    case 6: RunMode6(screen); break;
    case 7: RunCheckSequence(screen); break;
    default: break;
  }
  TitleAt(screen)->inputReady = 0;
  if (TitleAt(screen)->mode == 2) {
    CallGlobalServiceIfPresent(1);
    TitleAt(screen)->inputReady = 1;
  }
  if (TitleAt(screen)->sequenceState == 21) CallGlobalServiceIfPresent(1);
}

void TitleScreen::RunMode0(u32 screen) {
  switch (TitleAt(screen)->mode0Step) {
    case 1:
      CreateTaskSequence(screen, 1);
      TitleAt(screen)->mode0Step = 2;
      if (CheckGlobalSubObjectReady() == 1) StartGlobalSubObject(0);
      break;
    case 2: {
      const u32 owner = *GlobalSubObjectOwnerInstance;
      if (owner != 0 && GlobalSubObjectOwner::GetPhase(owner) != 2) return;
      if (!TaskSequenceFinished(screen)) return;
      if (GetPlatformRequestState() == kPlatformRequestIdle) {
        CallGlobalServiceIfPresent(1);
        TitleAt(screen)->mode0Step = 3;
      } else {
        TitleAt(screen)->mode0Step = 4;
      }
      break;
    }
    case 3:
      if (CheckGlobalSubObjectReady() != 0) TitleAt(screen)->mode0Step = 4;
      break;
    case 4:
      DeleteTaskSequence(screen);
      TitleAt(screen)->mode = 1;
      TitleAt(screen)->sequenceState = 1;
      break;
    default:
      break;
  }
}

void TitleScreen::RunMode1(u32 screen) {
  const u32 request = *PlatformRequestObjectInstance;
  switch (TitleAt(screen)->mode1Step) {
    case 0:
      Header()->word2 = -1;
      if (*TitleReturnFlag != 0) {
        if (GetPlatformRequestState() != kPlatformRequestIdle) return;
        *SystemPendingRequest = 0;
      }
      TitleAt(screen)->mode = 2;
      break;
    case 1: {
      const u32 flow = TitleAt(screen)->flowObject;
      if (flow == 0 || guest::CallVirtual<u32>(flow, DualRegisteredObject::kIsFinishedSlot) == 0) return;
      if (guest::CallVirtual<u32>(flow, DualRegisteredObject::kGetResultSlot) != 0) {
        TitleAt(screen)->mode1Step = 2;
      } else {
        TitleAt(screen)->mode = 2;
      }
      DeleteFlowObject(screen);
      *SystemPendingRequest = 0;
      break;
    }
    case 2:
      if (GetPlatformRequestState() != kPlatformRequestIdle) return;
      if (request != 0) PlatformRequestObject::StartRequest(request);
      StartGlobalSubObject(1);
      TitleAt(screen)->mode1Step = 3;
      break;
    case 3:
      if (GetPlatformRequestState() == kPlatformRequestIdle) TitleAt(screen)->mode1Step = 4;
      break;
    case 4:
      ClearPlatformTaskResult();
      PlatformTask::Start(screen + offsetof(TitleScreen, task), 1, 1);
      TitleAt(screen)->mode1Step = 5;
      break;
    case 5:
      if (guest::CallVirtual<u32>(screen + offsetof(TitleScreen, task), PlatformTaskBase::kPollSlot) != 0) {
        TitleAt(screen)->mode1Step = 6;
      }
      break;
    case 6:
      TitleAt(screen)->mode = 2;
      break;
    default:
      break;
  }
}

void TitleScreen::RunMode2(u32 screen) {
  const FrameworkElement* e = guest::View<FrameworkElement>(TitleElement(screen));
  if ((e->pressed & kTitlePressInput) == 0 || TitleAt(screen)->inputReady != 1) return;
  const s32 pad = e->firstPlayer[kPressInputIndex];
  Header()->userSlot = pad;
  TitleAt(screen)->player = pad;
  if (Header()->saveTaskFlag == 0) {
    StartupStep::StartJob(0, 1);
    Header()->userSlot = pad;
  }
  TitleAt(screen)->mode = 3;
  PlaySoundById(kTitlePressSound);
  TitleAt(screen)->countdown = kTitlePressCountdown;
}

void TitleScreen::RunMode3(u32 screen) {
  if (IsPlatformJobIdle() == 0) return;
  TitleAt(screen)->countdown = TitleAt(screen)->countdown - 1;
  if (TitleAt(screen)->countdown > 0) return;
  if (Header()->word2 != Header()->userSlot) {
    Header()->saveTaskFlag = 0;
    Header()->word5 = 0;
  }
  TitleAt(screen)->mode = 4;
  TitleAt(screen)->mode4Step = 1;
}

namespace {
void AcceptTitlePlayer(u32 screen) {
  SetGlobalObjectWord4(static_cast<u32>(TitleAt(screen)->player.get()));
  TitleAt(screen)->mode = 5;
  TitleAt(screen)->mode5Step = 1;
}
}  // namespace

void TitleScreen::RunMode4(u32 screen) {
  switch (TitleAt(screen)->mode4Step) {
    case 1:
      if (PlatformServices::IsUserSignedIn(static_cast<u32>(Header()->userSlot.get())) != 0) {
        TitleAt(screen)->mode4Step = 6;
        AcceptTitlePlayer(screen);
      } else {
        TitleAt(screen)->mode4Step = 2;
      }
      break;
    case 2:
      Header()->userSlot = -1;
      PlatformServices::BeginProviderRequest(1, 0);
      TitleAt(screen)->mode4Step = 3;
      break;
    case 3: {
      if (InvokeMemberHandler(*PlatformServicesInstance) != 0) return;
      const s32 player = TitleAt(screen)->player;
      if (PlatformServices::IsUserSignedIn(static_cast<u32>(player)) != 0) {
        Header()->userSlot = player;
        AcceptTitlePlayer(screen);
      } else {
        Header()->userSlot = -1;
        TitleAt(screen)->player = -1;
        TitleAt(screen)->mode4Step = 4;
      }
      break;
    }
    case 4:
      SubmitTitleRequest(0, kTitleSignInMessage, true);
      TitleAt(screen)->mode4Step = 5;
      break;
    case 5: {
      const u32 dialog = *DialogOwnerInstance;
      if (dialog != 0 && RequestDialog::GetQueueFlag(dialog) == 0) {
        TitleAt(screen)->mode = 2;
        TitleAt(screen)->mode4Step = 6;
      }
      break;
    }
    default:
      break;
  }
}

void TitleScreen::RunMode5(u32 screen) {
  switch (TitleAt(screen)->mode5Step) {
    case 1:
      TitleAt(screen)->countdown = TitleAt(screen)->countdown - 1;
      if (TitleAt(screen)->countdown > 0) return;
      TitleAt(screen)->mode5Step = PlatformServiceManager::StartInitialCheck() != 0 ? 2 : 3;
      break;
    case 2:
      if (PlatformServiceManager::IsInitialCheckRunning() == 0) TitleAt(screen)->mode5Step = 3;
      break;
    case 3:
      TitleAt(screen)->mode = 6;
      TitleAt(screen)->mode6Step = 1;
      break;
    default:
      break;
  }
}

void TitleScreen::RunMode6(u32 screen) {
  switch (TitleAt(screen)->mode6Step) {
    case 1:
      TitleAt(screen)->countdown = TitleAt(screen)->countdown - 1;
      if (TitleAt(screen)->countdown > 0) return;
      if (Header()->saveTaskFlag != 0) {
        TitleAt(screen)->mode6Step = 3;
      } else {
        CreateTaskSequence(screen, 0);
        TitleAt(screen)->mode6Step = 2;
      }
      break;
    case 2:
      if (TaskSequenceFinished(screen)) TitleAt(screen)->mode6Step = 3;
      break;
    case 3: {
      const u32 content = *ContentServiceInstance;
      if (content != 0 && ContentService::GetExtraWord(content) != 0) {
        SubmitTitleRequest(0, kContentNoticeMessage, false);
        TitleAt(screen)->mode6Step = 4;
      } else {
        TitleAt(screen)->mode6Step = 5;
      }
      break;
    }
    case 4:
      if (DialogRequestDone() == 1) TitleAt(screen)->mode6Step = 5;
      break;
    case 5:
      RebuildTemplateItems();
      DeleteTaskSequence(screen);
      TitleAt(screen)->mode = 7;
      TitleAt(screen)->sequenceState = 1;
      break;
    default:
      break;
  }
}

void TitleScreen::EnterStage1(u32 screen) {
  const u32 record = *RequestRecordInstance;
  if (record != 0) guest::View<RequestRecord>(record)->soundFlag = 0;
  RequestRecord::Begin(record, kTitleRequestRow0Category, 0);
  if (record != 0) guest::View<RequestRecord>(record)->soundFlag = 1;
  SetFlowLayoutMode(1);
  Tween::InitPresetA(TitleTween(screen));
  TitleAt(screen)->phase = 1;
  TweenArray::Step(TitleTweenArray(screen), 0);
  StagedObject::SetStage1(screen);
}

void TitleScreen::RunOpening(u32 screen) {
  switch (TitleAt(screen)->openStep) {
    case 0:
      if (IsContentServiceBusy() != 0) return;
      PrepareOpening(screen);
      StartOpening(screen);
      TitleAt(screen)->openStep = 1;
      break;
    case 1:
      if (IsComponentHostReady() == 1) TitleAt(screen)->openStep = 2;
      break;
    case 2:
      if (IsSlotActive(*LayoutSlotOwnerInstance, kFlowLayoutSlot) != 0 && IsPlatformJobIdle() != 0) {
        guest::View<GlobalGameRecord>(GetGlobalGameRecord())->gameFlag = 1;
        TitleAt(screen)->openStep = 3;
      }
      break;
    case 3:
      if (ProviderUserCheck::IsComplete() == 0) return;
      if (ProviderUserCheck::Succeeded() != 0) IdTable::SetFlags(*ItemIdTable, 1);
      TitleAt(screen)->openStep = 4;
      break;
    case 4:
      if (ShowRelaunchMessage(screen) == 1) TitleAt(screen)->openStep = 5;
      break;
    case 5:
      if (TitleAt(screen)->messageOverlapped.internalLow != kOverlappedPending) StartupStep::Begin(screen);
      break;
    default:
      break;
  }
}

void TitleScreen::PrepareOpening(u32 screen) {
  TitleScreen* t = TitleAt(screen);
  t->phase = 4;
  t->fiveSecondFrames = 5 * DisplayRecordData->refreshRate;
  t->frameCounter = 0;
  t->fadeStep = 0;
  t->fadeCounter = 0;
  t->inputReady = 0;
  EnableGameInstanceHeader(GetGameInstance());
  Header()->userSlot = -1;
  *FrameworkTitleInput = 0;
  TitleAt(screen)->element.cueMask = kTitlePressInput;
  ResetTitleElement(TitleElement(screen));
  InitRenderRecord32(*CurrentScreenTransform, 1);
  *IntroVariantFlag = 0;
  PlatformServices::NotifyActiveSlots(0);
  if (const u32 request = *PlatformRequestObjectInstance) PlatformRequestObject::ResetRequestWords(request);
}

void TitleScreen::StartOpening(u32) {
  if (*ComponentHostInstance == 0) CreateComponentHostSingleton(1);
  const u32 kept = GameObjectHeaderWord(kGameObjectRelaunchNoticeWord);
  StartupStep::StartJob(0, 1);
  if (*StartedByRelaunch != 0) SetGameObjectHeaderWord(kGameObjectRelaunchNoticeWord, kept);
  ProviderUserCheck::Start();
  SwitchGlobalEffect(1, kTitleEffectValue, 1);
}

u32 TitleScreen::ShowRelaunchMessage(u32 screen) {
  if (*StartedByRelaunch == 0) {
    *StartedByRelaunch = 0;
    return 1;
  }
  std::memset(guest::HostAddress(screen + offsetof(TitleScreen, buttonText)), 0,
              sizeof(TitleScreen::buttonText) + sizeof(TitleScreen::titleText) + sizeof(TitleScreen::bodyText));
  const LaunchData* launch = guest::View<LaunchData>(GetLaunchDataRecord());
  u32 body = kRelaunchMessage;
  u32 user = launch->userIndex;
  if (launch->kind == kLaunchContentBusyRelaunch) {
    body = kContentRelaunchMessage;
    user = kAnyUser;
  } else if (launch->kind == kLaunchDeviceLostRelaunch) {
    body = kDeviceRelaunchMessage;
    user = kAnyUser;
  }
  if (GameObjectHeaderWord(kGameObjectRelaunchNoticeWord) != 0) {
    SetGameObjectHeaderWord(kGameObjectRelaunchNoticeWord, 0);
    body = kRelaunchNoticeMessage;
  }
  ConvertText(kRelaunchButton, screen + offsetof(TitleScreen, buttonText), kTitleTextChars);
  ConvertText(kRelaunchTitle, screen + offsetof(TitleScreen, titleText), kTitleTextChars);
  ConvertText(body, screen + offsetof(TitleScreen, bodyText), kTitleTextChars);
  TitleAt(screen)->buttonList = screen + offsetof(TitleScreen, buttonText);
  std::memset(guest::HostAddress(screen + offsetof(TitleScreen, messageOverlapped)), 0,
              sizeof(console::sysapi::XOverlapped));
  const u32 answer = console::sysapi::XamShowMessageBoxUI(
      user, screen + offsetof(TitleScreen, titleText), screen + offsetof(TitleScreen, bodyText), 1,
      screen + offsetof(TitleScreen, buttonList), 0, console::sysapi::kMessageBoxIconAlert,
      screen + offsetof(TitleScreen, messageResult), screen + offsetof(TitleScreen, messageOverlapped));
  if (answer == kMessageBoxBusy) return 0;
  *StartedByRelaunch = 0;
  return 1;
}

void TitleScreen::TickFrame(u32 screen) {
  TitleAt(screen)->frameCounter = TitleAt(screen)->frameCounter + 1;
  if (IsComponentHostReady() == 1 && TitleAt(screen)->tween.finished != 0) {
    TweenArray::Start(TitleTweenArray(screen), 0, 0.0f, *TitlePromptPulseEnd, kPromptPulseSteps);
    StartupStep::OnShown(screen);
    TitleAt(screen)->mode = 0;
    TitleAt(screen)->mode0Step = 1;
  }
  const u32 request = *PlatformRequestObjectInstance;
  if (request != 0 && GetPlatformRequestState() == 0) PlatformRequestObject::Poke(request);
}

void TitleScreen::TickFade(u32 screen) {
  switch (TitleAt(screen)->fadeStep) {
    case 0:
      if (TitleAt(screen)->tween.finished != 0) TitleAt(screen)->fadeStep = 1;
      break;
    case 1:
      TitleAt(screen)->fadeStep = 2;
      break;
    case 2:
      TitleAt(screen)->fadeStep = 3;
      break;
    case 3:
      if (TitleAt(screen)->fadeCounter <= 2) {
        TitleAt(screen)->fadeCounter = TitleAt(screen)->fadeCounter + 1;
      } else {
        StartupStep::Finish(screen);
      }
      break;
    default:
      break;
  }
}

void TitleScreen::EnterStage2(u32 screen) {
  TitleAt(screen)->phase = kRunningPhase;
  EnableTitleElement(TitleElement(screen));
  StagedObject::SetStage2(screen);
}

void TitleScreen::EnterStage3(u32 screen) {
  ResetTitleElement(TitleElement(screen));
  Tween::InitPresetB(TitleTween(screen));
  TitleAt(screen)->phase = 2;
  StagedObject::SetStage3(screen);
  TitleAt(screen)->fadeStep = 0;
  const u32 settings = GetSaveDataExtra() + kSettingsTemplateOffset;
  if (const u32 ramp = *GammaRampInstance) {
    GammaRamp::SetBrightness(ramp, GetFloatTableEntry(guest::Load8(settings + kBrightnessByte)));
    GammaRamp::MarkDirty(ramp);
  }
  if (const u32 manager = GetGlmsManager()) {
    auto volume = [&](u32 byte) {
      const f32 level = static_cast<f32>(static_cast<s8>(guest::Load8(settings + byte)));
      return static_cast<u32>(guest::SaturatingCast<s32>(level * *TitleVolumeFactorA * *TitleVolumeFactorB));
    };
    SetPercentSlot(manager, 0, volume(kVolumeByteSlot0));
    SetPercentSlot(manager, 1, volume(kVolumeByteSlot1));
    SetPercentSlot(manager, 2, volume(kVolumeByteSlots23));
    SetPercentSlot(manager, 3, volume(kVolumeByteSlots23));
  }
}

void TitleScreen::EnterStage4(u32 screen) {
  ResetTitleElement(TitleElement(screen));
  Tween::InitPresetB(TitleTween(screen));
  TitleAt(screen)->phase = 2;
  StagedObject::SetStage4(screen);
  TitleAt(screen)->fadeStep = 0;
}

void TitleScreen::FinishSequence(u32 screen) { StartupStep::End(screen); }

void TitleScreen::DrawOverlay(u32 screen) {
  const s32 value = guest::SaturatingCast<s32>(static_cast<f32>(TitleAt(screen)->tween.parameters.value));
  if (value == 0) return;
  const u32 context = *RenderStateBlockInstance;
  const u32 saved7 = context != 0 ? GetRenderState7(context) : 0;
  const u32 saved6 = context != 0 ? GetRenderState6(context) : 0;
  if (context != 0) {
    SetRenderState7(context, 0);
    SetRenderState6(context, 0);
  }
  UpdateFlowLayout(screen, value);
  if (context != 0) {
    SetRenderState7(context, saved7);
    SetRenderState6(context, saved6);
  }
}

void TitleScreen::UpdateFlowLayout(u32 screen, s32) {
  if (IsSlotActive(*LayoutSlotOwnerInstance, kFlowLayoutSlot) == 0) return;
  SetFlowLayoutMode(TitleAt(screen)->inputReady == 0 ? 1 : 0);
  const f32 opacity = TitleAt(screen)->phase == kRunningPhase
                          ? TweenArray::GetValue(TitleTweenArray(screen), 0) * *TitleOpacityFactor
                          : 1.0f;
  SetFlowLayoutOpacity(opacity);
  DrawFlowLayout();
}

GUEST_FUNCTION_AUTO(TitleScreen::Create);
GUEST_FUNCTION_AUTO(TitleScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(TitleScreen::Update);
GUEST_FUNCTION_AUTO(TitleScreen::RunOpening);
GUEST_FUNCTION_AUTO(TitleScreen::TickFrame);
GUEST_FUNCTION_AUTO(TitleScreen::TickFade);
GUEST_FUNCTION_AUTO(TitleScreen::EnterStage1);
GUEST_FUNCTION_AUTO(TitleScreen::EnterStage2);
GUEST_FUNCTION_AUTO(TitleScreen::EnterStage3);
GUEST_FUNCTION_AUTO(TitleScreen::EnterStage4);
GUEST_FUNCTION_AUTO(TitleScreen::DrawOverlay);

GUEST_CLASS_TABLE_DERIVED(TitleScreenTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, TitleScreen::DeletingDestructor},
                           {StartupStep::kBeginSlot, TitleScreen::EnterStage1},
                           {StartupStep::kOnShownSlot, TitleScreen::EnterStage2},
                           {StartupStep::kEndSlot, TitleScreen::EnterStage3},
                           {StartupStep::kEndAlternativeSlot, TitleScreen::EnterStage4},
                           {StagedObject::kFirstOnStageSlot, TitleScreen::RunOpening},
                           {StagedObject::kFirstOnStageSlot + 1, TitleScreen::TickFrame},
                           {StagedObject::kFirstOnStageSlot + 2, TitleScreen::Update},
                           {StagedObject::kFirstOnStageSlot + 3, TitleScreen::TickFade},
                           {StagedObject::kFirstOnStageSlot + 4, TitleScreen::TickFade}});
GUEST_CLASS_TABLE(TitleScreenSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(TitleScreen, secondary), TitleScreen::DeletingDestructor),
                   BASE_ADJUSTOR(offsetof(TitleScreen, secondary), TitleScreen::DrawOverlay)});
GUEST_CLASS_TABLE_DERIVED(TitleScreenElementTable, FrameworkElementTable, FrameworkElement::kSlotCount,
                          {{FrameworkElement::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(offsetof(TitleScreen, element), TitleScreen::DeletingDestructor)}});

}  // namespace game
