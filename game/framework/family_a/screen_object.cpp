#include "game/framework/family_a/screen_object.h"

#include <cstring>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/flow/game_request.h"
#include "game/flow/hmcl.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/render_state_block.h"
#include "game/save/progress_model.h"
#include "game/system/format_string.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

ScreenObject* ScreenObjectAt(u32 object) { return guest::View<ScreenObject>(object); }
FrameworkElement* ScreenElementOf(u32 object) { return guest::View<FrameworkElement>(object + kElementOffset); }
u32 ElementOf(u32 object) { return object + kElementOffset; }
u32 FadeOf(u32 object) { return object + offsetof(ScreenObject, fade); }

void CallOwn(u32 object, u32 slot) { guest::CallVirtual<void>(object, slot); }
void CallElement(u32 object, u32 slot) { guest::CallVirtual<void>(ElementOf(object), slot); }

void StartFade(u32 object, f32 from, f32 to, f32 duration) {
  guest::StackFrame frame;
  const u32 block = frame.Alloc(sizeof(TweenParameters));
  *guest::View<TweenParameters>(block) = TweenParameters{{from}, {0.0f}, {to}, {duration}, {0.0f}, {0.0f}};
  Tween::StartFromBlock(FadeOf(object), block);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction.

u32 ScreenObject::Construct(u32 object, u32 params) {
  const ScreenCreateParams* p = guest::View<ScreenCreateParams>(params);
  const u32 stagedCategory = static_cast<u32>(p->Get(ScreenCreateParams::kStagedCategory));
  const u32 elementCategory = static_cast<u32>(p->Get(ScreenCreateParams::kElementArgumentA));
  const s32 player = p->Get(ScreenCreateParams::kElementArgumentB);
  const u32 secondaryCategory = static_cast<u32>(p->Get(ScreenCreateParams::kSecondaryCategory));
  FrameworkObject::ConstructBases(object, stagedCategory, elementCategory, player, secondaryCategory);
  InstallTables(object, ScreenObjectTable.address(), ScreenObjectElementTable.address(),
                ScreenObjectSecondaryTable.address());
  ScreenCreateParams::Init(object + offsetof(ScreenObject, createParams));
  ScreenCreateParams::Init(object + offsetof(ScreenObject, nextParams));
  Tween::Construct(FadeOf(object), kFadeCategory);
  TweenArray::Construct(PulseOf(object), kScreenPulseRecords, kPulseCategory);

  ScreenObject* s = ScreenObjectAt(object);
  s->closeAttempts = 0;
  s->typeId = guest::View<ScreenCreateParams>(params)->Get(ScreenCreateParams::kType);
  s->stageState = kStageStateIdle;
  // The controller's behaviour comes with the family's mode object; until then it is carried
  // zero-filled and unregistered, which reads as "no save task".
  std::memset(static_cast<void*>(&s->records), 0, sizeof(s->records));
  s->pendingRequest = kNoPendingRequest;
  s->listState = ListState{{1}, {1}, {0}, {0}, {0}, {0}, {0}, {0}};

  ScreenCreateParams::CopyFrom(object + offsetof(ScreenObject, createParams), params);
  s->nextParams.Set(ScreenCreateParams::kElementArgumentB, s->createParams.Get(ScreenCreateParams::kElementArgumentB));

  std::memset(s->textBuffers, 0, sizeof(s->textBuffers));
  for (u32 i = 0; i < kScreenTextBuffers; ++i) {
    s->textBufferPtrs[i] = object + static_cast<u32>(offsetof(ScreenObject, textBuffers)) + i * kScreenTextBufferSize;
  }

  TweenArray::ResetNearEnd(PulseOf(object), 0);
  TweenArray::Start(PulseOf(object), 0, *FamilyAPulseStart, *FamilyAPulseEnd, kPulseSteps);

  const LayoutSlot slot = GetLayoutSlot(0);
  s = ScreenObjectAt(object);
  s->slotTable = slot.layout;
  s->slotOwnerWord = slot.companion;
  if (slot.layout != 0) {
    BuildElementDrawList(slot.layout, 0, 0);
  } else {
    zix::FrameworkLog().warn("Menu screen {:08X} (type {}): layout slot 0 is empty, nothing is shown", object,
                             static_cast<s32>(s->typeId));
  }

  s = ScreenObjectAt(object);
  for (auto& id : s->idList) id = kFreeIdListEntry;
  for (auto& slotTints : s->partTints) {
    for (auto& tint : slotTints) tint = 0;
  }
  return object;
}

void ScreenObject::InstallTables(u32 object, u32 primary, u32 element, u32 secondary) {
  FrameworkObject::InstallTables(object, primary, element, secondary);
}

void ScreenObject::Destruct(u32 object) {
  InstallTables(object, ScreenObjectTable.address(), ScreenObjectElementTable.address(),
                ScreenObjectSecondaryTable.address());
  ReleasePartTints(object);
  TweenArray::Destruct(PulseOf(object));
  Tween::Destruct(FadeOf(object));
  FrameworkObject::DestructBases(object);
}

u32 ScreenObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

// ---------------------------------------------------------------------------------------------
// Stages.

void ScreenObject::EnterStage0(u32 object) {
  StagedObject::SetStage0(object);
  ScreenObjectAt(object)->stageState = kStageStateIdle;
}

void ScreenObject::EnterStage1(u32 object) {
  StagedObject::SetStage1(object);
  ScreenObjectAt(object)->stageState = kStageStateEntering;
  CallOwn(object, kOnEnterSlot);
}

void ScreenObject::EnterStage2(u32 object) {
  StagedObject::SetStage2(object);
  CallElement(object, kGiveInputSlot);
  ScreenObjectAt(object)->stageState = kStageStateShown;
}

void ScreenObject::EnterStage3(u32 object) {
  StagedObject::SetStage3(object);
  CallOwn(object, kOnLeaveSlot);
  ScreenObjectAt(object)->stageState = kStageStateLeaving;
}

void ScreenObject::EnterStage4(u32 object) {
  StagedObject::SetStage4(object);
  CallOwn(object, kOnLeaveSlot);
  ScreenObjectAt(object)->stageState = kStageStateLeaving;
}

void ScreenObject::EnterStage5(u32 object) { StagedObject::SetStage5(object); }

void ScreenObject::DispatchStage(u32 object) { StagedObject::DispatchStateMethod(object); }

void ScreenObject::LeaveToHub(u32 object) {
  ScreenObject* s = ScreenObjectAt(object);
  s->nextParams.Set(ScreenCreateParams::kType, 1);
  s->nextParams.Set(ScreenCreateParams::kLeavingBack, 0);
  EnterStage3(object);
}

void ScreenObject::EnterNext(u32 object) { guest::CallVirtual<void>(object, kEnterStage3Slot); }
void ScreenObject::EnterPrevious(u32 object) { guest::CallVirtual<void>(object, kEnterStage4Slot); }
u32 ScreenObject::IsFinished(u32 object) { return StagedObject::IsFinished(object); }
u32 ScreenObject::WantsNextScreen(u32 object) { return StagedObject::IsCloseFlagClear(object) == 0 ? 1 : 0; }
void ScreenObject::OnEnter(u32 object) { BeginFadeUp(object); }
void ScreenObject::OnLeave(u32 object) { BeginFadeDown(object); }

// The fade up has run out: the screen is shown and takes input.
void ScreenObject::OnFadeFinished(u32 object) {
  if (guest::View<StagedObject>(object)->stage == 1) guest::CallVirtual<void>(object, kEnterStage2Slot);
}

void ScreenObject::OnCloseStep(u32 object) { EnterStage5(object); }
void ScreenObject::OnCloseFailed(u32 object) { EnterStage5(object); }
void ScreenObject::DoNothing(u32) {}
u32 ScreenObject::ReturnZero(u32) { return 0; }

// ---------------------------------------------------------------------------------------------
// Fades.

void ScreenObject::BeginFadeDown(u32 object) {
  StartFade(object, 1.0f, 0.0f, *FamilyAFadeDuration);
  CallElement(object, kTakeInputSlot);
  ForwardToHmclMember1724(0);
}

void ScreenObject::BeginFadeUp(u32 object) { StartFade(object, 0.0f, 1.0f, *FamilyAFadeDuration); }

void ScreenObject::StartFadeDown(u32 object, s32 frames) {
  StartFade(object, 1.0f, 0.0f, static_cast<f32>(frames + 1));
  guest::CallVirtual<void>(FadeOf(object), 1);
}

void ScreenObject::StartFadeUp(u32 object, s32 frames) {
  StartFade(object, 0.0f, 1.0f, static_cast<f32>(frames + 1));
  guest::CallVirtual<void>(FadeOf(object), 1);
}

u32 ScreenObject::IsFadeDone(u32 object) { return ScreenObjectAt(object)->fade.finished; }

// ---------------------------------------------------------------------------------------------
// Base steps.

void ScreenObject::StepFrame(u32 object) {
  if (ScreenObjectAt(object)->fade.finished == 0) {
    CallElement(object, kTakeInputSlot);
    return;
  }
  if (ScreenElementOf(object)->inputState == kInputOn) return;
  if (static_cast<s32>(*GlobalInputLayer) <= 0) CallElement(object, kGiveInputSlot);
}

void ScreenObject::StepFinishedFade(u32 object) {
  if (ScreenObjectAt(object)->fade.finished != 0) CallOwn(object, kOnFadeFinishedSlot);
}

void ScreenObject::AdvanceClose(u32 object) {
  if (ScreenObjectAt(object)->fade.finished == 0) return;
  CallOwn(object, kOnCloseStepSlot);
  ScreenObject* s = ScreenObjectAt(object);
  s->base.secondary.active = 0;
  s->closeAttempts = s->closeAttempts + 1;
  if (static_cast<u32>(s->closeAttempts) >= 3) CallOwn(object, kOnCloseFailedSlot);
}

void ScreenObject::StepPulse(u32 element) {
  const u32 object = element - kElementOffset;
  if ((ScreenElementOf(object)->moved & 0x3) != 0) TweenArray::ResetNearEnd(PulseOf(object), 0);
}

void ScreenObject::TakeInput(u32 element) { guest::View<FrameworkElement>(element)->inputState = 0; }

// Input comes on with the next poll (state 1 becomes 2 there); a screen that has it keeps it.
void ScreenObject::GiveInput(u32 element) {
  FrameworkElement* e = guest::View<FrameworkElement>(element);
  if (e->inputState == 0) e->inputState = 1;
}

void ScreenObject::InvokeSlot4(u32 object, u32 a, u32 b, u32 c) {
  guest::CallVirtual<void>(object, kOnCommandSlot, a, b, c);
}

u32 ScreenObject::IsAssemblyReady(u32) { return CheckAssemblyObjectsState() != 0 ? 1 : 0; }

void ScreenObject::DrawLayer(u32 secondary) {
  const u32 object = secondary - kSecondaryOffset;
  ScreenObject* s = ScreenObjectAt(object);
  const f32 opacity = s->fade.parameters.value;
  if (opacity == 0.0f) return;
  if (s->records.task.taskState == kSaveTaskStateDialog) return;
  const u32 r = *RenderStateBlockInstance;
  if (r == 0) return;  // nothing to draw with
  const u32 table = s->slotTable;
  if (table == 0) return;
  const u32 saved7 = GetRenderState7(r);
  const u32 saved6 = GetRenderState6(r);
  SetRenderState7(r, 0);
  SetRenderState6(r, 0);
  if (guest::View<SlotTable>(table)->listBuilt != 0) {
    const s32 group = ScreenObjectAt(object)->createParams.Get(ScreenCreateParams::kScreenCode);
    const SlotTable* t = guest::View<SlotTable>(table);
    if (group >= 0 && group < t->typeRecordCount && t->base.typeRecords != 0) {
      const u32 type = t->base.typeRecords + static_cast<u32>(group) * sizeof(SlotTypeRecord);
      guest::View<SlotTypeRecord>(type)->alphaScale = opacity;
      DrawElementList(table, group, 1, ScreenObjectAt(object)->stageState);
    }
  }
  SetRenderState7(r, saved7);
  SetRenderState6(r, saved6);
}

// ---------------------------------------------------------------------------------------------
// Services.

void ScreenObject::PressButtons(u32 object, u32 bits, u32 force) {
  const u32 saved = ScreenElementOf(object)->pressed;
  ScreenElementOf(object)->pressed = saved | bits;
  FrameworkElement::NotifyInputBitCategory(ElementOf(object), bits, force);
  ScreenElementOf(object)->pressed = saved;
}

void ScreenObject::AddToIdList(u32 object, s32 slot) {
  for (auto& id : ScreenObjectAt(object)->idList) {
    if (id == kFreeIdListEntry) {
      id = slot;
      return;
    }
  }
}

void ScreenObject::ClearListedSlots(u32 object) {
  for (u32 i = 0; i < kScreenIdListSize; ++i) {
    const s32 id = ScreenObjectAt(object)->idList[i];
    if (id == kFreeIdListEntry) return;
    if (const u32 record = SlotRecordAt(object, id)) guest::View<SlotRecord>(record)->imageNode = 0;
  }
}

void ScreenObject::SetSlotValue(u32 object, s32 slot, s32 value) {
  if (const u32 record = SlotRecordAt(object, slot)) {
    guest::View<SlotRecord>(record)->numberValue = value;
    guest::View<SlotRecord>(record)->numberMode = 1;
  }
}

void ScreenObject::SubmitRequest(u32, u32 request, u32) {
  if (*DialogOwnerInstance == 0) return;
  GameOwner::PrepareRequest();
  GameOwner::HandleRequest(request);
}

void ScreenObject::ShowMessage(u32 object, u32 textId, u32 argument, u32 kind) {
  guest::StackFrame frame;
  const u32 request = InitRequestRecord(frame.Alloc(sizeof(GameRequest)));
  guest::View<GameRequest>(request)->words[GameRequest::kKind] = static_cast<s32>(kind);
  guest::View<GameRequest>(request)->words[GameRequest::kMessageId] = static_cast<s32>(textId);
  guest::CallVirtual<void>(object, kSubmitRequestSlot, request, argument);
}

namespace {
// The panes' behaviour comes with the family's mode object, which creates them; a planted one is
// reported once and left alone.
void ReportPanes() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  zix::FrameworkLog().warn("Shared panes {:08X}: the stats pane is not available, nothing is shown",
                           static_cast<u32>(*SharedPanesInstance));
}
}  // namespace

void ScreenObject::ShowItemPreview(u32, u32) {
  if (*SharedPanesInstance != 0) ReportPanes();
}

void ResetPresentationSelector() {
  if (*SharedPanesInstance != 0) ReportPanes();
}

u32 GetPointerTable11Entry(s32 i) { return i >= 0 && i <= 10 ? static_cast<u32>((*PointerTable11)[i]) : 0; }

u32 ScreenObject::SlotRecordAt(u32 object, s32 slot) {
  const u32 table = ScreenObjectAt(object)->slotTable;
  return table != 0 ? SlotTable::RecordAt(table, slot) : 0;
}

u32 ScreenObject::PostGameRequest(u32 object, u32 request, s32 id) {
  if (ScreenObjectAt(object)->pendingRequest != kNoPendingRequest) return 0;
  ScreenObjectAt(object)->pendingRequest = id;
  if (*DialogOwnerInstance == 0) return 0;
  GameOwner::PrepareRequest();
  guest::StackFrame frame;
  const u32 local = frame.Alloc(sizeof(GameRequest));
  InitRequestRecord(local);
  std::memcpy(guest::HostAddress(local), guest::HostAddress(request), sizeof(GameRequest));
  GameOwner::HandleRequest(local);
  return 1;
}

void ScreenObject::ClearPendingRequest(u32 object) { ScreenObjectAt(object)->pendingRequest = kNoPendingRequest; }

u32 ScreenObject::GetActiveSaveSlot(u32) {
  const u32 context = *ScreenObjectContextInstance;
  return context != 0 ? static_cast<u32>(guest::View<ScreenObjectContext>(context)->selection) : 0;
}

u32 ScreenObject::GetSlotEntry(u32 object, u32 index) {
  const u32 slot = GetSaveDataSlot(GetActiveSaveSlot(object));
  return slot != 0 ? GetSlotEntryId(slot, index) : 0xFFFF;
}

u32 ScreenObject::IsInSlotEntries(u32 object, u32 id) {
  for (u32 i = 1; i < kSlotEntryCount; ++i) {
    if (GetSlotEntry(object, i) == id) return 1;
  }
  return 0;
}

void ScreenObject::CreatePartTints(u32 object) {
  ReleasePartTints(object);
  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(static_cast<u32>(ScreenObjectAt(object)->createParams.Get(ScreenCreateParams::kHeapIndex)));
  for (u32 i = 0; i < kPartTintSlots; ++i) {
    for (u32 j = 0; j < kPartTintsPerSlot; ++j) {
      const u32 block = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(sizeof(PartTintRecord), 0)
                                                          : AllocateHeapUnits(3, 0);
      ScreenObjectAt(object)->partTints[i][j] = block;
      // A record that could not be allocated is left out: the part keeps its colours.
      if (block == 0) continue;
      std::memset(guest::HostAddress(block), 0, sizeof(PartTintRecord));
      FormatString(block, 16, PartTintNameFormats.address() + 16 * j);
    }
  }
  SetThreadHeapIndex(savedHeap);
}

void ScreenObject::ReleasePartTints(u32 object) {
  for (u32 i = 0; i < kPartTintSlots; ++i) {
    for (u32 j = 0; j < kPartTintsPerSlot; ++j) {
      const u32 block = ScreenObjectAt(object)->partTints[i][j];
      if (block == 0) continue;
      for (u32 k = 1; k <= kPartTintCategories; ++k) ApplyPartTint(EntityAssembler::GetPrimary(), k, i, block, 0);
      FreeHeapBlock(block, 0);
      ScreenObjectAt(object)->partTints[i][j] = 0;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Tables and data.

GUEST_CONST(be<f32>, FamilyAPulseStart, guest::kDataSegment, 0.0f);
GUEST_CONST(be<f32>, FamilyAPulseEnd, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, FamilyABuildLimit, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, FamilyAPreviewGreen, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, FamilyAColourScale, guest::kDataSegment, 1.0f / 255.0f);
GUEST_DATA(char[3], FamilyANumberFormat, guest::kDataSegment, "%d");
GUEST_CONST(be<f32>, FamilyAFadeDuration, guest::kDataSegment, 15.0f);
// The sub-mesh names the two tint records of a part slot select.
GUEST_DATA(PartTintNames, PartTintNameFormats, guest::kDataSegment, PartTintNames{{"body", "trim"}});

GUEST_GLOBAL(be<u32>, SharedPanesInstance, guest::kDataSegment);
// The category names (string ids) of categories 0..10; game data.
GUEST_DATA(be<u32>[11], PointerTable11, 0x82059CDC,
           {{13640}, {13641}, {13642}, {13643}, {13644}, {13645}, {13646}, {13647}, {13648}, {13649}, {13650}});

GUEST_FUNCTION(0x823A6FD8, GetPointerTable11Entry);
GUEST_FUNCTION_AUTO(ResetPresentationSelector);
GUEST_FUNCTION_AUTO(ScreenObject::SubmitRequest);
GUEST_FUNCTION_AUTO(ScreenObject::ShowMessage);
GUEST_FUNCTION_AUTO(ScreenObject::Construct);
GUEST_FUNCTION_AUTO(ScreenObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(ScreenObject::DispatchStage);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage0);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage1);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage2);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage3);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage4);
GUEST_FUNCTION_AUTO(ScreenObject::EnterStage5);
GUEST_FUNCTION_AUTO(ScreenObject::EnterNext);
GUEST_FUNCTION_AUTO(ScreenObject::EnterPrevious);
GUEST_FUNCTION_AUTO(ScreenObject::IsFinished);
GUEST_FUNCTION_AUTO(ScreenObject::WantsNextScreen);
GUEST_FUNCTION_AUTO(ScreenObject::OnEnter);
GUEST_FUNCTION_AUTO(ScreenObject::OnLeave);
GUEST_FUNCTION_AUTO(ScreenObject::OnFadeFinished);
GUEST_FUNCTION_AUTO(ScreenObject::OnCloseStep);
GUEST_FUNCTION_AUTO(ScreenObject::OnCloseFailed);
GUEST_FUNCTION_AUTO(ScreenObject::DoNothing);
GUEST_FUNCTION_AUTO(ScreenObject::ReturnZero);
GUEST_FUNCTION_AUTO(ScreenObject::StepFrame);
GUEST_FUNCTION_AUTO(ScreenObject::StepFinishedFade);
GUEST_FUNCTION_AUTO(ScreenObject::AdvanceClose);
GUEST_FUNCTION_AUTO(ScreenObject::StepPulse);
GUEST_FUNCTION_AUTO(ScreenObject::TakeInput);
GUEST_FUNCTION_AUTO(ScreenObject::GiveInput);
GUEST_FUNCTION_AUTO(ScreenObject::OnListInput);
GUEST_FUNCTION_AUTO(ScreenObject::DrawLayer);
GUEST_FUNCTION(0x823AA108, ScreenObject::InvokeSlot4);
GUEST_FUNCTION(0x823AAD10, ScreenObject::AddToIdList);
GUEST_FUNCTION_AUTO(ScreenObject::FillOwnedItems);
GUEST_FUNCTION_AUTO(ScreenObject::FillOwnedItemsEntry);

namespace {
using SO = ScreenObject;
using FE = FrameworkElement;
}  // namespace

GUEST_CLASS_TABLE(ScreenObjectTable,
                  {SO::DeletingDestructor, SO::DispatchStage, SO::EnterStage1, SO::EnterStage2,
                   SO::DoNothing,                                    // 4 OnCommand
                   SO::OnFadeFinished, SO::EnterNext, SO::EnterPrevious, SO::OnCloseFailed, SO::IsFinished,
                   SO::EnterStage3, SO::EnterStage4, SO::WantsNextScreen, SO::EnterStage0,
                   SO::DoNothing,                                    // 14 stage 0
                   SO::StepFinishedFade,                             // 15 stage 1: Activate
                   SO::StepFrame,                                    // 16 stage 2: Update
                   SO::AdvanceClose, SO::AdvanceClose,               // 17, 18 stages 3, 4: Advance
                   SO::DoNothing,                                    // 19 stage 5
                   StagedObject::OnStageChange, SO::OnLeave,
                   SO::StepFinishedFade,                             // 22 Resume
                   SO::OnEnter, SO::EnterStage5, SO::DoNothing, SO::DoNothing,
                   SO::DoNothing, SO::DoNothing, SO::DoNothing,      // 27 SetPromptEnabled, 28 FitItem, 29
                   SO::ReturnZero,                                   // 30 GetFittedItem
                   SO::DoNothing, SO::DoNothing,                     // 31 ResetAssembly, 32 RefreshAssembly
                   SO::ReturnZero,                                   // 33 GetPreviewPart
                   SO::DoNothing, SO::OnCloseStep, SO::DoNothing,
                   SO::SubmitRequest, SO::ShowMessage, SO::DoNothing,  // 37, 38, 39 OnOwnerState
                   SO::ReturnZero,                                   // 40 GetChosenIndex
                   SO::DoNothing, SO::DoNothing, SO::DoNothing, SO::DoNothing});  // 41..44 hooks

GUEST_CLASS_TABLE_DERIVED(ScreenObjectElementTable, FrameworkElementTable, FE::kSlotCount,
                          {{FE::kDeletingDestructorSlot, BASE_ADJUSTOR(kElementOffset, SO::DeletingDestructor)},
                           {SO::kListInputSlot, SO::OnListInput},
                           {SO::kTakeInputSlot, SO::TakeInput},
                           {SO::kGiveInputSlot, SO::GiveInput},
                           {SO::kStepPulseSlot, SO::StepPulse},
                           // Directions without a handler reach the list input.
                           {FE::kWantsNoInputCallSlot, FE::Allow}});

GUEST_CLASS_TABLE(ScreenObjectSecondaryTable,
                  {BASE_ADJUSTOR(kSecondaryOffset, SO::DeletingDestructor), SO::DrawLayer});

}  // namespace game
