// The base of every customisation menu screen: a framework object (staged object, screen element,
// draw registration) with the list of slots it shows, its own creation record and the one of the
// screen that follows, a show/hide fade, the highlight pulse, the embedded save-record controller,
// ten request text buffers, a list cursor and the part tint records.
//
// Life of a screen: built in stage 0; EnterStage1 starts the fade up; once it has run out the screen
// is shown (stage 2) and takes input; EnterNext / EnterPrevious (after the screen has filled
// nextParams) fade it down through stage 3 or 4; when the fade has run out it is finished (stage 5)
// and its owner deletes it through slot 0.
#pragma once

#include <cstddef>

#include "game/core/record_table116.h"
#include "game/framework/core/framework_object.h"
#include "game/framework/core/tween.h"
#include "game/framework/family_a/save_record_controller.h"
#include "game/framework/family_a/screen_create_params.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kScreenIdListSize = 50;
inline constexpr s32 kFreeIdListEntry = -1;
inline constexpr u32 kScreenTextBuffers = 10;
inline constexpr u32 kScreenTextBufferSize = 128;
inline constexpr u32 kScreenPulseRecords = 5;
inline constexpr u32 kPartTintSlots = 4;
inline constexpr u32 kPartTintsPerSlot = 2;
inline constexpr u32 kPartTintCategories = 10;
inline constexpr s32 kNoPendingRequest = 0x0FFFFFFF;
inline constexpr u32 kPulseSteps = 30;
inline constexpr u32 kFadeCategory = 14;
inline constexpr u32 kPulseCategory = 3;
// The screen-level state kept with the stage.
inline constexpr s32 kStageStateIdle = 4;
inline constexpr s32 kStageStateEntering = 1;
inline constexpr s32 kStageStateShown = 3;
inline constexpr s32 kStageStateLeaving = 2;

// The pulse: a TweenArray of five oscillator records.
struct ScreenPulse {
  /*0x00*/ TweenArray array;  // holds record 0
  /*0x30*/ OscillatorRecord more[kScreenPulseRecords - 1];
};
GUEST_SIZE(ScreenPulse, 0xA0);

// The list cursor: the selected entry is topEntry + rowInPage.
struct ListState {
  /*0x00*/ be<s32> enabled;         // 0: every step is ignored
  /*0x04*/ be<s32> wrap;            // non-zero: past either end continues at the other
  /*0x08*/ be<s32> entryCount;
  /*0x0C*/ be<s32> rowsPerPage;
  /*0x10*/ be<s32> rowInPage;
  /*0x14*/ be<s32> topEntry;
  /*0x18*/ be<s32> upperScrollRow;  // moving up, the list scrolls from this row on
  /*0x1C*/ be<s32> lowerScrollRow;  // moving down, the list scrolls from this row on
};
GUEST_SIZE(ListState, 32);

// A part tint: which sub-meshes of a part get which colour factors.
struct PartTintRecord {
  /*0x00*/ char subMeshName[16];
  /*0x10*/ be<u32> word;
  /*0x14*/ be<f32> colour[4];  // red, green, blue, alpha
  /*0x24*/ be<u32> tail;
};
GUEST_SIZE(PartTintRecord, 40);

// An owned or catalogue item of a browsed list: {item key, progress-entry index} or {value, -1}.
struct ScreenItemEntry {
  /*0x00*/ be<s32> key;
  /*0x04*/ be<s32> extra;
};
GUEST_SIZE(ScreenItemEntry, 8);

struct ScreenObject {
  /*0x0000*/ FrameworkObject base;
  /*0x0110*/ be<s32> idList[kScreenIdListSize];  // slots the screen shows; -1 free
  /*0x01D8*/ ScreenCreateParams createParams;
  /*0x0294*/ ScreenCreateParams nextParams;
  /*0x0350*/ be<u32> slotTable;      // the shared SlotTable (layout slot 0)
  /*0x0354*/ be<u32> slotOwnerWord;  // its companion, copied and not used further
  /*0x0358*/ Tween fade;             // finished: fadeDone
  /*0x0388*/ ScreenPulse pulse;      // record 0: the highlight pulse of the selected row
  /*0x0428*/ be<u32> closeAttempts;
  /*0x042C*/ be<s32> typeId;         // factory type 0..27, -1 for the root screen
  /*0x0430*/ be<s32> stageState;
  /*0x0434*/ SaveRecordController records;
  /*0x8B0C*/ be<s32> pendingRequest;  // kNoPendingRequest: none
  /*0x8B10*/ char textBuffers[kScreenTextBuffers][kScreenTextBufferSize];
  /*0x9010*/ be<u32> textBufferPtrs[kScreenTextBuffers];
  /*0x9038*/ ListState listState;
  /*0x9058*/ be<u32> partTints[kPartTintSlots][kPartTintsPerSlot];  // PartTintRecord, 0 absent
  // Derived screens append their members from here on.

  // ---- The primary (staged) class table. The base fills every slot; derived screens override.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kDispatchStageSlot = 1;     // the registry's per-frame update
  static constexpr u32 kEnterStage1Slot = 2;
  static constexpr u32 kEnterStage2Slot = 3;
  static constexpr u32 kOnCommandSlot = 4;
  static constexpr u32 kOnFadeFinishedSlot = 5;
  static constexpr u32 kEnterNextSlot = 6;         // leave forward to nextParams' type
  static constexpr u32 kEnterPreviousSlot = 7;     // leave back
  static constexpr u32 kOnCloseFailedSlot = 8;
  static constexpr u32 kIsFinishedSlot = 9;
  static constexpr u32 kEnterStage3Slot = 10;
  static constexpr u32 kEnterStage4Slot = 11;
  static constexpr u32 kWantsNextScreenSlot = 12;
  static constexpr u32 kEnterStage0Slot = 13;
  static constexpr u32 kStage0HandlerSlot = 14;    // 14 + stage: the stage handlers
  static constexpr u32 kActivateSlot = 15;         // stage 1 handler: StepFinishedFade
  static constexpr u32 kUpdateSlot = 16;           // stage 2 handler: StepFrame
  static constexpr u32 kAdvanceSlot = 17;          // stage 3 and 4 handler: AdvanceClose
  static constexpr u32 kAdvanceBackSlot = 18;
  static constexpr u32 kStage5HandlerSlot = 19;
  static constexpr u32 kOnStageChangeSlot = 20;
  static constexpr u32 kOnLeaveSlot = 21;
  static constexpr u32 kResumeSlot = 22;           // forwards to StepFinishedFade
  static constexpr u32 kOnEnterSlot = 23;
  static constexpr u32 kEnterStage5Slot = 24;
  static constexpr u32 kSetPromptEnabledSlot = 27;  // (prompt, on)
  static constexpr u32 kFitItemSlot = 28;           // (category, item)
  static constexpr u32 kGetFittedItemSlot = 30;     // (category) -> item
  static constexpr u32 kResetAssemblySlot = 31;     // (value)
  static constexpr u32 kRefreshAssemblySlot = 32;   // (value, category)
  static constexpr u32 kGetPreviewPartSlot = 33;    // (category) -> value
  static constexpr u32 kOnCloseStepSlot = 35;
  static constexpr u32 kSubmitRequestSlot = 37;     // (GameRequest, variant)
  static constexpr u32 kShowMessageSlot = 38;       // (text id, argument, kind)
  static constexpr u32 kOnOwnerStateSlot = 39;
  static constexpr u32 kGetChosenIndexSlot = 40;    // () -> int
  // The family's hooks after the operations above; the base versions do nothing.
  static constexpr u32 kRefreshRowsSlot = 41;
  static constexpr u32 kSecondHookSlot = 42;
  static constexpr u32 kThirdHookSlot = 43;
  static constexpr u32 kApplyChoiceSlot = 44;       // (position, item id, link)
  static constexpr u32 kSlotCount = 45;

  // ---- The element table (FrameworkElement's slots; the operations take the element view).
  // Slot 3 (no handler matched: directions) is OnListInput; 4 and 5 take input away and give it
  // back; 6 and 7 are told of a list step (moved, refused; 1 up, 2 down); 20 is StepPulse.
  // Input actions 8 + i / allowed queries 21 + i follow the framework's input handler table:
  static constexpr u32 kAcceptAction = 10;  // menu control 0
  static constexpr u32 kBackAction = 11;    // menu control 1
  static constexpr u32 kListInputSlot = 3;
  static constexpr u32 kTakeInputSlot = 4;
  static constexpr u32 kGiveInputSlot = 5;
  static constexpr u32 kListMovedSlot = 6;
  static constexpr u32 kListRefusedSlot = 7;
  static constexpr u32 kStepPulseSlot = 20;
  // The input state `inputLock` (FrameworkElement::inputState): 0 off, 1 starting, 2 on.
  static constexpr u32 kInputOn = 2;

  // ---- Construction and destruction.
  static u32 Construct(u32 object, u32 params);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);
  // Installs the three tables of a derived class (its element and draw tables' slot 0 adjust back).
  static void InstallTables(u32 object, u32 primary, u32 element, u32 secondary);

  // ---- Stages.
  static void EnterStage0(u32 object);
  static void EnterStage1(u32 object);
  static void EnterStage2(u32 object);
  static void EnterStage3(u32 object);
  static void EnterStage4(u32 object);
  static void EnterStage5(u32 object);
  static void DispatchStage(u32 object);
  static void LeaveToHub(u32 object);
  // The base's leaving: forward (stage 3, closeFlag 1) and back (stage 4, closeFlag 0).
  static void EnterNext(u32 object);
  static void EnterPrevious(u32 object);
  static u32 IsFinished(u32 object);
  // 1 when the screen was left forward.
  static u32 WantsNextScreen(u32 object);
  static void OnEnter(u32 object);
  static void OnLeave(u32 object);
  static void OnFadeFinished(u32 object);
  static void OnCloseStep(u32 object);
  static void OnCloseFailed(u32 object);
  // No work, no result: the entries the base leaves without behaviour.
  static void DoNothing(u32 object);
  static u32 ReturnZero(u32 object);

  // ---- Fades.
  static void BeginFadeDown(u32 object);
  static void BeginFadeUp(u32 object);
  static void StartFadeDown(u32 object, s32 frames);
  static void StartFadeUp(u32 object, s32 frames);
  static u32 IsFadeDone(u32 object);

  // ---- Base steps derived classes extend.
  static void StepFrame(u32 object);
  static void StepFinishedFade(u32 object);
  static void AdvanceClose(u32 object);
  static void StepPulse(u32 element);
  static void TakeInput(u32 element);
  static void GiveInput(u32 element);
  static void InvokeSlot4(u32 object, u32 a, u32 b, u32 c);
  static u32 IsAssemblyReady(u32 object);
  // The draw table's Draw: the screen's element group at the fade's opacity.
  static void DrawLayer(u32 secondary);

  // ---- Services.
  static void PressButtons(u32 object, u32 bits, u32 force);
  static void AddToIdList(u32 object, s32 slot);
  static void ClearListedSlots(u32 object);
  static void SetSlotValue(u32 object, s32 slot, s32 value);
  // Hands a 48-byte GameRequest to the request owner; 0 while one is pending or without an owner.
  static u32 PostGameRequest(u32 object, u32 request, s32 id);
  static void ClearPendingRequest(u32 object);
  static u32 GetActiveSaveSlot(u32 object);
  static u32 GetSlotEntry(u32 object, u32 index);
  static u32 IsInSlotEntries(u32 object, u32 id);
  static void CreatePartTints(u32 object);
  static void ReleasePartTints(u32 object);
  // The base's request operations: hand a screen-built GameRequest to the request owner (the
  // variant is the derived screens'), and show string `textId` as a message of `kind`.
  static void SubmitRequest(u32 object, u32 request, u32 variant);
  static void ShowMessage(u32 object, u32 textId, u32 argument, u32 kind);
  // The shared stats pane: `on` 0 shows its element 0, else the browsed item; and its quiet reset.
  // Nothing while the family's shared panes do not exist.
  static void ShowItemPreview(u32 object, u32 on);
  // The slot record `slot` of the screen's table, 0 when the table or the slot is missing.
  static u32 SlotRecordAt(u32 object, s32 slot);

  // ---- The list cursor.
  static void SetUpList(u32 object, u32 record);  // eight words, as ListState
  static void SetUpList(u32 object, const ListState& state);
  static void ClampList(u32 object);
  static void StepList(u32 object, u32 up, u32 down, u32 pageUp, u32 pageDown, u32 notify);
  static void PageListUp(u32 object);
  static void PageListDown(u32 object);
  static void OnListInput(u32 element);
  // topEntry + rowInPage.
  static s32 ListIndex(u32 object);

  // ---- Item services.
  // Owned items of `category`: {item key, progress index} for each listed progress entry; at most
  // bytes / 8 entries; 0 for a null buffer or no room.
  static u32 FillOwnedItems(u32 out, s32 bytes, u32 category);
  static u32 FillOwnedItemsEntry(u32 out, s32 bytes, u32 category);
  // The five comparisons of browsed items (sort modes 0..4), for SortPairArray: (context, a, b).
  static s32 CompareByGrade(u32 context, u32 a, u32 b);
  static s32 CompareByName(u32 context, u32 a, u32 b);
  static s32 CompareByRecordKind(u32 context, u32 a, u32 b);
  static s32 CompareByUseCount(u32 context, u32 a, u32 b);
  static s32 CompareBySaveSlot(u32 context, u32 a, u32 b);
  // The console address of sort mode `mode`'s comparison; a mode outside 0..4 sorts as mode 0.
  static u32 ComparisonAddress(u32 mode);
  // The item-list builder: entries {item record reference, second word, help text id} of link
  // group `mode`; modes 1 and 2 keep only the entries the save data holds. At most `capacity`.
  static u32 CollectOwnedLinks(u32 out, u32 capacity, u32 mode);
  // Sends the description (help text) of item `itemKey` in row 0 of the record table to the HMCl
  // help line with `value`; nothing without the table or the record.
  static void DescribeHighlighted(u32 object, u32 itemKey, s32 value);
};
GUEST_OFFSET(ScreenObject, idList, 272);
GUEST_OFFSET(ScreenObject, createParams, 0x1D8);
GUEST_OFFSET(ScreenObject, nextParams, 0x294);
GUEST_OFFSET(ScreenObject, fade, 0x358);
GUEST_OFFSET(ScreenObject, pulse, 0x388);
GUEST_OFFSET(ScreenObject, records, 0x434);
GUEST_OFFSET(ScreenObject, pendingRequest, 0x8B0C);
GUEST_OFFSET(ScreenObject, listState, 0x9038);
GUEST_OFFSET(ScreenObject, partTints, 0x9058);
GUEST_SIZE(ScreenObject, 0x9078);

// The family's shared panes (the stats pane beside every screen), 0 while they do not exist.
extern guest::Global<be<u32>> SharedPanesInstance;
void ResetPresentationSelector();
// Entry i (0..10) of the family's eleven-entry table: the name text of category i; 0 outside.
u32 GetPointerTable11Entry(s32 i);
extern guest::Constant<be<u32>[11]> PointerTable11;

extern guest::ClassTable ScreenObjectTable;
extern guest::ClassTable ScreenObjectElementTable;
extern guest::ClassTable ScreenObjectSecondaryTable;
// The two sub-mesh name formats of the part tints (record 0 and record 1 of a part slot).
struct PartTintNames {
  char formats[kPartTintsPerSlot][16];
};
extern guest::Constant<PartTintNames> PartTintNameFormats;

// The address of a screen object's pulse.
inline u32 PulseOf(u32 object) { return object + offsetof(ScreenObject, pulse); }

}  // namespace game
